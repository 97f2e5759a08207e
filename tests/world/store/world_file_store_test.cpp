// The World file store: what opening answers, what a save refuses to overwrite, and what it
// writes.
#include "src/persistence/world/store/world_file_store.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "model/world/boards/board_checks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"
#include "tests/persistence/projects/project_fixture.hpp"
#include "tests/world/store/new_threads_fatal.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

const std::string kWorldMembers =
    R"("id":"w1","name":"Marches","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z")";
const std::string kWorldText = "{" + kWorldMembers + "}";

model::World world_named(const std::string& name, std::optional<std::uint32_t> version = 37) {
  model::World world = model::new_world("w1", name, "2026-01-02T03:04:05Z");
  world.schema_version = version;
  return world;
}

class WorldStoreTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    fs::create_directories(folder());
  }
  fs::path folder() const { return root() / "Marches"; }
  fs::path file() const { return folder() / "world.json"; }
};

// Only the "terrainV2" members of the objects in "drawnMaps" are listed, null included.
TEST(DrawnMapTerrain, ListsTheTerrainMembersOfTheDrawnMapsInOrder) {
  auto parsed =
      json::parse(R"({"terrainV2":{},"drawnMaps":[{"terrainV2":{"version":2}},{"terrainV2":7},{"name":"x"},)"
                  R"({"terrainV2":null},5]})");
  ASSERT_TRUE(parsed);
  const auto values = drawn_map_terrain_values(*parsed);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_TRUE(values[0]->is_object());
  EXPECT_EQ(json::write_compact(*values[1]), "7");
  EXPECT_TRUE(values[2]->is_null());
  for (const char* other : {R"({})", R"({"drawnMaps":{}})", R"({"drawnMaps":3})", "[]"}) {
    auto document = json::parse(other);
    ASSERT_TRUE(document);
    EXPECT_TRUE(drawn_map_terrain_values(*document).empty()) << other;
  }
}

TEST_F(WorldStoreTest, ASaveKeepsAStoredFileItCannotSafelyReplace) {
  const struct {
    const char* what;
    std::string stored;
    std::string refusal;  // the start of the answer
  } cases[] = {
      {"a newer schema", "{" + kWorldMembers + R"(,"schemaVersion":38})",
       "Unsupported World schema version. Open this file with a compatible newer Sorvel; the original has "
       "not been "
       "changed."},
      {"a schema version that is text", "{" + kWorldMembers + R"(,"schemaVersion":"7"})",
       "Invalid World schema version. Restore with a compatible Sorvel; the original has not been changed."},
      {"a negative schema version", "{" + kWorldMembers + R"(,"schemaVersion":-1})",
       "Invalid World schema version."},
      {"a schema version past 32 bits", "{" + kWorldMembers + R"(,"schemaVersion":4294967296})",
       "Invalid World schema version."},
      {"a newer World-building version", "{" + kWorldMembers + R"(,"worldBuilding":{"version":2}})",
       "Unsupported World building version. Open it with a compatible newer Sorvel; the original has not "
       "been "
       "changed."},
      {"a newer drawn map", "{" + kWorldMembers + R"(,"drawnMaps":[{"terrainV2":{"version":2}}]})",
       "Unsupported World building version."},
      {"a damaged branch record", "{" + kWorldMembers + R"(,"experimentalBranch":{"id":"b"}})",
       "Invalid World branch identity: "},
      {"text that is not JSON", "{\"id\":\"w1\",", json::parse("{\"id\":\"w1\",").error()},
      {"JSON that is no World", R"({"id":1})",
       "Your world file appears to be damaged, so it was not replaced ("},
      // An entry's attachments are read with their list rules, in their own words.
      {"a media link the entry cannot keep",
       "{" + kWorldMembers +
           R"(,"entities":[{"id":"e","kind":"person","name":"E","mediaReferences":[{"id":"x","title":"t",)"
           R"("url":"ftp://example.com/a"}]}]})",
       "Invalid World media references. The original has not been changed."},
      {"a voice memo of no length",
       "{" + kWorldMembers +
           R"(,"entities":[{"id":"e","kind":"person","name":"E","voiceMemos":[{"id":"m","title":"t",)"
           R"("asset":"memo.webm","durationMs":0}]}]})",
       "Invalid World voice memos. The original has not been changed."},
      {"voice memos that are null",
       "{" + kWorldMembers + R"(,"entities":[{"id":"e","kind":"person","name":"E","voiceMemos":null}]})",
       "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    // Written by this process first, then replaced by another writer: the file is read afresh.
    fs::remove(file());
    ASSERT_TRUE(world_lock_guard(file(), world_named("Saved"))) << c.what;
    fs::remove_all(folder() / "world");
    write_text(file(), c.stored);
    auto saved = world_lock_guard(file(), world_named("New"));
    ASSERT_FALSE(saved) << c.what;
    EXPECT_EQ(saved.error().rfind(c.refusal, 0), 0u) << c.what << ": " << saved.error();
    EXPECT_EQ(read_text(file()), c.stored) << c.what;
    EXPECT_EQ(folder_names(folder()), std::vector<std::string>{"world.json"}) << c.what;
  }
}

// The version guard every replacement of a saved World runs, read from the file itself.
TEST_F(WorldStoreTest, TheVersionGuardReadsTheSavedFile) {
  const std::string invalid =
      "Invalid World schema version. Restore with a compatible Sorvel; the original has not been changed.";
  const std::string unsupported =
      "Unsupported World schema version. Open this file with a compatible newer Sorvel; the original has not "
      "been changed.";
  const std::string building =
      "Unsupported World building version. Open it with a compatible newer Sorvel; the original has not been "
      "changed.";
  const struct {
    std::string members;
    std::string refusal;  // empty: passes
  } cases[] = {
      {R"("schemaVersion":null)", ""},
      {R"("schemaVersion":"37")", invalid},
      {R"("schemaVersion":37.5)", invalid},
      {R"("schemaVersion":0)", unsupported},
      {R"("schemaVersion":38)", unsupported},
      {R"("worldBuilding":{"version":2})", building},
      {R"("worldBuilding":{"version":1})", ""},
      {R"("worldBuilding":{"version":1.5})", ""},
      {R"("worldBuilding":{"version":-3})", ""},
      {R"("worldBuilding":{"version":"2"})", ""},
      {R"("drawnMaps":[{"terrainV2":{"version":2}}])", building},
  };
  EXPECT_TRUE(check_saved_world_versions(file()));
  for (const auto& c : cases) {
    write_text(file(), "{" + kWorldMembers + "," + c.members + "}");
    auto checked = check_saved_world_versions(file());
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked) << c.members << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked) << c.members;
      EXPECT_EQ(checked.error(), c.refusal) << c.members;
    }
  }
  write_text(file(), "{\"id\":");
  EXPECT_TRUE(check_saved_world_versions(file()));
  // The file is read as UTF-8 text before it is parsed; a save over it is refused the same way.
  write_text(file(), "{" + kWorldMembers + ",\"summary\":\"\xff\"}");
  auto undecoded = check_saved_world_versions(file());
  ASSERT_FALSE(undecoded);
  EXPECT_EQ(undecoded.error(), json::kInvalidUtf8Stream);
  auto saved = world_lock_guard(file(), world_named("New"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), json::kInvalidUtf8Stream);
  fs::remove(file());
  fs::create_directories(file());
  auto folder_refused = check_saved_world_versions(file());
  ASSERT_FALSE(folder_refused);
  EXPECT_EQ(folder_refused.error().rfind("Expected a regular World file: ", 0), 0u) << folder_refused.error();
}

// The guard of the kept parts, read from the file itself, passes what it has nothing to judge.
TEST_F(WorldStoreTest, TheKeptPartsGuardReadsTheSavedFile) {
  EXPECT_TRUE(saved_world_parts(file()));
  const struct {
    std::string stored;
    std::string refusal;  // empty: passes
  } cases[] = {
      {"{\"id\":", ""},
      {"{" + kWorldMembers + "}", ""},
      {"{" + kWorldMembers + R"(,"drawnMaps":[{"terrainV2":null}],"worldBuilding":null})", ""},
      {"{" + kWorldMembers + R"(,"drawnMaps":[{"terrainV2":{"version":1}}]})",
       "Invalid or unsupported World building data; the saved original has not been changed."},
      {"{" + kWorldMembers + R"(,"worldBuilding":{"version":1,"colour":1}})",
       "Invalid or unsupported World building data; the saved original has not been changed."},
      {"{" + kWorldMembers + R"(,"entities":[{"id":"e","voiceMemos":{}}]})",
       "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    write_text(file(), c.stored);
    auto checked = saved_world_parts(file());
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked) << c.stored << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked) << c.stored;
      EXPECT_EQ(checked.error(), c.refusal) << c.stored;
    }
  }
  fs::remove(file());
  fs::create_directories(file());
  auto folder_refused = saved_world_parts(file());
  ASSERT_FALSE(folder_refused);
  EXPECT_EQ(folder_refused.error(), "Expected a regular World file: " + path_display_text(file()));
}

// The checks before a save read the stored World at any size.
TEST_F(WorldStoreTest, ASaveReplacesAStoredWorldLargerThanAnyReadLimit) {
  const std::string body(std::size_t{65} << 20, 'x');
  write_text(file(), "{" + kWorldMembers + R"(,"entities":[{"id":"e","kind":"k","name":"N","body":")" + body +
                         "\"}]}");
  auto saved = world_lock_guard(file(), world_named("New"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_LT(fs::file_size(file()), body.size());
}

// A World is opened at any size: one Sorvel saved past the limit of a stored record opens again.
TEST_F(WorldStoreTest, AWorldSavedPastAnyReadLimitOpensAgain) {
  model::World world = world_named("Large");
  model::WorldEntity entry;
  entry.id = "e";
  entry.kind = "k";
  entry.name = "N";
  entry.body.assign(size_cap(FileKind::Record) + 1, 'x');
  world.entities.push_back(entry);
  ASSERT_TRUE(world_lock_guard(file(), world));
  ASSERT_GT(fs::file_size(file()), size_cap(FileKind::Record));
  auto opened = load_world_file(file());
  ASSERT_TRUE(opened) << opened.error().substr(0, 300);
  ASSERT_TRUE(opened->has_value());
  ASSERT_EQ((*opened)->entities.size(), 1u);
  EXPECT_EQ((*opened)->entities[0].body.size(), entry.body.size());
}

// A path without a World folder is refused by the origin check; the file's name is not looked
// at.
TEST_F(WorldStoreTest, ASaveNeedsAWorldFolderButNoParticularFileName) {
  auto parentless = world_lock_guard("world.json", world_named("New"));
  ASSERT_FALSE(parentless);
  EXPECT_EQ(parentless.error(), "The World folder is missing.");
  EXPECT_TRUE(folder_names(folder()).empty());

  ASSERT_TRUE(world_lock_guard(folder() / "draft.json", world_named("Draft")));
  EXPECT_EQ(folder_names(folder()), (std::vector<std::string>{"draft.json", "world"}));
  auto opened = load_world_file(folder() / "draft.json");
  ASSERT_TRUE(opened && opened->has_value());
  EXPECT_EQ((*opened)->name, "Draft");
}

// A folder the save cannot make is named with the system's own words, and nothing is written.
TEST_F(WorldStoreTest, AFolderTheSaveCannotMakeIsNamedInTheSystemsWords) {
  fs::create_directories(folder());
  write_text(folder() / "world", "not a folder");
  auto refused = world_lock_guard(file(), world_named("New"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Could not create the world images folder: Not a directory (os error 20)");
  EXPECT_EQ(folder_names(folder()), (std::vector<std::string>{"world"}));
}

// An interrupted World import into the folder is settled before any other recovery runs: its
// refusal comes first even while another recovery would refuse too.
TEST_F(WorldStoreTest, OpeningSettlesAnInterruptedImportBeforeTheOtherRecoveries) {
  write_text(file(), kWorldText);
  write_text(folder() / ".world-import-transaction", "not a journal folder");
  const auto import_refusal = finish_world_import_transaction(folder());
  ASSERT_FALSE(import_refusal);
  const RecoveryHooks installed = recovery_hooks();
  RecoveryHooks hooks = installed;
  hooks.cloud_update = [](const fs::path&) -> Result<void> { return make_error("cloud update pending"); };
  set_recovery_hooks(hooks);
  auto opened = load_world_file(file());
  set_recovery_hooks(installed);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), import_refusal.error());
  EXPECT_EQ(read_text(file()), kWorldText);
}

// A folder named so long that its transaction path cannot be looked up is still settled: the
// recovery looks again from the folder's canonical path.
TEST_F(WorldStoreTest, AFailedLookUpOfThePendingImportGoesOnToRecovery) {
  std::string padded = folder().string();
  while (padded.size() < 4080) padded += "/.";
  ASSERT_LT(padded.size(), 4090u);
  EXPECT_TRUE(finish_world_import_transaction(padded));
  write_text(folder() / ".world-import-transaction", "not a journal folder");
  const auto plain = finish_world_import_transaction(folder());
  ASSERT_FALSE(plain);
  const auto long_named = finish_world_import_transaction(padded);
  ASSERT_FALSE(long_named);
  EXPECT_EQ(long_named.error(), plain.error());
}

TEST_F(WorldStoreTest, ASavedWorldCarriesTheCurrentSchemaAndReadsBackUnchanged) {
  for (const char* stored : {R"(,"schemaVersion":null)", "", R"(,"schemaVersion":12)"}) {
    write_text(file(), "{" + kWorldMembers + stored + "}");
    ASSERT_TRUE(world_lock_guard(file(), world_named("Old", 12))) << stored;
    auto opened = load_world_file(file());
    ASSERT_TRUE(opened && opened->has_value()) << stored;
    EXPECT_EQ((*opened)->schema_version, 37u);
    EXPECT_EQ((*opened)->name, "Old");
  }
  EXPECT_TRUE(fs::is_directory(folder() / "world"));

  // A World saved as it was opened is the same bytes.
  const std::string before = read_text(file());
  auto opened = load_world_file(file());
  ASSERT_TRUE(opened && opened->has_value());
  ASSERT_TRUE(world_lock_guard(file(), **opened));
  EXPECT_EQ(read_text(file()), before);
}

// A person of the given id.
model::WorldEntity person(const char* id) {
  model::WorldEntity e;
  e.id = id;
  e.kind = "person";
  e.name = "Ada";
  return e;
}

// A board whose group names a node it does not hold: it would not read again.
model::WorldBoard unreadable_board() {
  model::WorldBoard board;
  board.id = "b1";
  board.name = "Plot";
  model::WorldBoardGroup group;
  group.id = "g1";
  group.name = "Group";
  group.node_ids = {"missing-node"};
  board.groups.push_back(group);
  return board;
}

// A World built in memory is read back from its parsed value before it is written: one that
// would not open again is refused with the reader's message and the stored file keeps its bytes.
TEST_F(WorldStoreTest, ASaveRefusesAWorldThatWouldNotReadBack) {
  ASSERT_TRUE(world_lock_guard(file(), world_named("Saved")));
  const std::string before = read_text(file());
  model::World world = world_named("New");
  world.boards.push_back(unreadable_board());
  auto refused = world_lock_guard(file(), world);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), model::kCanvasGroupsRefused);
  EXPECT_EQ(read_text(file()), before);
  EXPECT_EQ(load_world_file(file()).value()->name, "Saved");
  // A refusal leaves no temporary behind, and without the images folder the refused save creates
  // none.
  const auto names_in_folder = [&] {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder()))
      names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string images(kWorldImagesFolderName);
  EXPECT_EQ(names_in_folder(), (std::vector<std::string>{images, "world.json"}));
  fs::remove_all(folder() / images);
  ASSERT_FALSE(world_lock_guard(file(), world));
  EXPECT_EQ(names_in_folder(), std::vector<std::string>{"world.json"});
  EXPECT_EQ(read_text(file()), before);

  // The checks of the stored file come before the read back: their refusal comes first.
  const std::string damaged = "{\"id\":\"w1\",";
  write_text(file(), damaged);
  refused = world_lock_guard(file(), world);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), json::parse(damaged).error());
  EXPECT_EQ(read_text(file()), damaged);
}

// A save over its own file and one written elsewhere refuses alike, in the same order, and the
// stored file keeps its bytes.
TEST_F(WorldStoreTest, ASaveRefusesAlikeOverItsOwnFileAndOneWrittenElsewhere) {
  const std::string repeated = "World identities need repair before writing: \"/entities: a\"";
  const std::string unreadable(model::kCanvasGroupsRefused);
  const struct {
    const char* what;
    bool repeat_ids, bad_board;
    std::string refusal;  // the start of the answer
  } cases[] = {
      {"repeated identities", true, false, repeated},
      {"a board that would not read again", false, true, unreadable},
      {"both: the audit answers first", true, true, repeated},
  };
  for (const auto& c : cases) {
    model::World world = world_named("New");
    world.entities = {person("a"), person(c.repeat_ids ? "a" : "b")};
    if (c.bad_board) world.boards.push_back(unreadable_board());
    for (const bool written_here : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (written_here ? ", over its own file" : ", over another's"));
      if (written_here) {
        ASSERT_TRUE(world_lock_guard(file(), world_named("Saved")));
      } else {
        write_text(file(), kWorldText);
      }
      const std::string before = read_text(file());
      auto refused = world_lock_guard(file(), world);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().rfind(c.refusal, 0), 0u) << refused.error();
      EXPECT_EQ(read_text(file()), before);
    }
  }
}

// A branch's World is read back before its identities are audited, and is stored with
// `schemaVersion` of at least 37, whichever way its read back ran; a canonical World keeps the
// audit first.
TEST_F(WorldStoreTest, ABranchWorldIsReadBackFirstAndStoredAtTheCurrentSchema) {
  model::Book branch;
  branch.metadata.experimental_branch = model::ExperimentalBranch{"br1", "Draft B", "book1", "w1"};
  const model::Book* owner = &branch;

  model::World both = world_named("New");
  both.entities = {person("a"), person("a")};
  both.boards.push_back(unreadable_board());
  model::World old_schema = world_named("Old", 12);
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "value kept" : "value taken");
    WorldReadBack refused_back(both, kept);
    auto refused = world_document_bytes(both, owner, 0, &refused_back);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), model::kCanvasGroupsRefused);

    WorldReadBack stamped_back(old_schema, kept);
    auto stamped = world_document_bytes(old_schema, owner, 0, &stamped_back);
    ASSERT_TRUE(stamped) << stamped.error();
    auto value = json::parse(*stamped);
    ASSERT_TRUE(value);
    ASSERT_NE(value->find("schemaVersion"), nullptr);
    EXPECT_EQ(json::write_compact(*value->find("schemaVersion")), "37");
    ASSERT_NE(value->find("experimentalBranch"), nullptr);
  }
  auto canonical = world_document_bytes(both, nullptr);
  ASSERT_FALSE(canonical);
  EXPECT_EQ(canonical.error().rfind("World identities need repair before writing: \"/entities: a\"", 0), 0u)
      << canonical.error();
}

// An owned World is written as its parsed value, every key in byte order, and carries a branch
// record only when its owner has one; a World no book owns keeps the World writer's order.
TEST_F(WorldStoreTest, AnOwnedWorldIsWrittenInKeyOrderWithItsOwnersBranchOnly) {
  const auto top_keys = [](const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("  \"", 0) == 0) keys.push_back(line.substr(3, line.find('"', 3) - 3));
    return keys;
  };
  const model::World world = world_named("Owned", 12);
  model::Book canon;
  model::Book branch;
  branch.metadata.experimental_branch = model::ExperimentalBranch{"br1", "Draft B", "book1", "w1"};
  struct Case {
    const char* what;
    const model::Book* owner;
    bool sorted;
    bool carries_branch;
  };
  const Case cases[] = {
      {"no owner", nullptr, false, false},
      {"an owner without a branch", &canon, true, false},
      {"an owner on a branch", &branch, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = world_document_bytes(world, c.owner);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto keys = top_keys(*bytes);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(std::is_sorted(keys.begin(), keys.end()), c.sorted);
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "experimentalBranch") != keys.end(), c.carries_branch);
    auto value = json::parse(*bytes);
    ASSERT_TRUE(value);
    EXPECT_EQ(json::write_compact(*value->find("schemaVersion")), "37");
  }
}

// With no room for another thread's stack a save still goes through, and the save lock stays
// usable for the next save.
TEST_F(WorldStoreTest, ASaveWithoutAThreadToBeHadStillSavesAndLeavesTheLockUsable) {
  const auto save_twice_without_room = [&] {
    std::ifstream status("/proc/self/status");
    std::string line;
    long vm_kb = 0;
    while (std::getline(status, line))
      if (line.rfind("VmSize:", 0) == 0) vm_kb = std::atol(line.c_str() + 7);
    const rlim_t room = static_cast<rlim_t>(vm_kb + 4096) * 1024;  // less than one thread's stack
    struct rlimit tight {
      room, room
    };
    if (vm_kb == 0 || ::setrlimit(RLIMIT_AS, &tight) != 0) std::_Exit(2);
    bool saved = true;
    try {
      saved =
          world_lock_guard(file(), world_named("First")) && world_lock_guard(file(), world_named("Second"));
    } catch (...) {
      std::_Exit(3);
    }
    std::_Exit(saved ? 0 : 4);
  };
  EXPECT_EXIT(save_twice_without_room(), ::testing::ExitedWithCode(0), "");
  auto saved = load_world_file(file());
  ASSERT_TRUE(saved && saved->has_value());
  EXPECT_EQ((*saved)->name, "Second");
}

// The store does its work on the thread that calls it: with the start of any other thread fatal,
// a World opens, passes the write gate, is saved over a file written elsewhere and then over its
// own, and a branch's bytes are formed.
TEST_F(WorldStoreTest, TheStoreWorksOnTheCallingThreadAlone) {
  if (!sorvel::testing::new_threads_can_be_made_fatal()) GTEST_SKIP() << "the system refuses the thread rule";
  model::Book branch;
  branch.metadata.experimental_branch = model::ExperimentalBranch{"br1", "Draft B", "book1", "w1"};
  const model::World world = world_named("New", 12);
  const struct {
    const char* what;
    std::function<bool()> run;
  } cases[] = {
      {"opening",
       [&] {
         auto opened = load_world_file(file());
         return opened && opened->has_value();
       }},
      {"the write gate", [&] { return load_world_for_write(file()).ok(); }},
      {"saving twice", [&] { return world_lock_guard(file(), world) && world_lock_guard(file(), world); }},
      {"a branch's bytes", [&] { return world_document_bytes(world, &branch).ok(); }},
  };
  for (const auto& c : cases) {
    write_text(file(), kWorldText);
    EXPECT_EXIT(
        {
          if (!sorvel::testing::make_new_threads_fatal()) std::_Exit(2);
          std::_Exit(c.run() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
  }
}

TEST_F(WorldStoreTest, OpeningAnswersNoWorldForAMissingFileAndNamesADamagedOne) {
  auto missing = load_world_file(file());
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  auto parentless = load_world_file("world.json");
  ASSERT_TRUE(parentless);
  EXPECT_FALSE(parentless->has_value());

  // The cause as the storage error renders it: bytes that are not UTF-8 fail the reading of the
  // text, before any JSON is looked at.
  const struct {
    std::string stored;
    std::string cause;
  } cases[] = {
      {R"({"id":"w1"})", "JSON error: "},
      {"{\"id\":\"w1\",\"name\":\"N\xff\",\"createdAt\":\"a\",\"updatedAt\":\"a\"}",
       "IO error: stream did not contain valid UTF-8"},
      {"{\"id\":\"w1\",\"name\":\"N\xc3\"", "IO error: stream did not contain valid UTF-8"},
  };
  for (const auto& one : cases) {
    write_text(file(), one.stored);
    auto damaged = load_world_file(file());
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().rfind("Your world file appears to be damaged and could not be read (" +
                                        file().string() + "): " + one.cause,
                                    0),
              0u)
        << damaged.error();
  }
}

// Opening tries to settle the import first and answers its refusal; a save does not settle it
// and refuses while it is pending.
TEST_F(WorldStoreTest, APendingImportKeepsTheWorldClosedAndUnchanged) {
  write_text(file(), kWorldText);
  fs::create_directories(folder() / ".world-import-transaction");
  auto opened = load_world_file(file());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Transaction journal is missing");
  auto saved = world_lock_guard(file(), world_named("New"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Reopen this World to finish its pending import recovery before editing.");
  EXPECT_EQ(read_text(file()), kWorldText);
  EXPECT_TRUE(fs::is_directory(folder() / ".world-import-transaction"));
}

TEST_F(WorldStoreTest, TheWriteGateTellsCanonicalWorldsFromBranchCopies) {
  auto parentless = load_world_for_write("world.json");
  ASSERT_FALSE(parentless);
  EXPECT_EQ(parentless.error(), "The World folder is missing.");

  write_text(file(), kWorldText);
  auto standalone = load_world_for_write(file());
  ASSERT_TRUE(standalone) << standalone.error();
  EXPECT_FALSE(standalone->has_value());

  // A branch record in a folder that is no branch: an exported copy, refused for writing.
  const std::string record =
      R"("experimentalBranch":{"id":"b","name":"Dark","baseBookId":"book-1","baseWorldId":"w0"})";
  write_text(file(), "{" + kWorldMembers + "," + record + "}");
  auto exported = load_world_for_write(file());
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().rfind("This is an exported branch World.", 0), 0u) << exported.error();
  EXPECT_FALSE(world_lock_guard(file(), world_named("New")));

  // The same record in an ordinary book's World does not match the book.
  const fs::path book = make_project();
  write_text(book / "world.json", "{" + kWorldMembers + "," + record + "}");
  auto foreign = load_world_for_write(book / "world.json");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(),
            "The World origin does not match this book. Restore it into its matching branch.");

  // A World inside a branch's immutable base.
  fs::create_directories(root() / "branch/base");
  write_text(root() / "branch/branch.json", "{}");
  auto base = load_world_for_write(root() / "branch/base/world.json");
  ASSERT_FALSE(base);
  EXPECT_EQ(base.error(),
            "This World is part of an immutable branch base. Open the working branch or its original World "
            "instead.");
}

TEST_F(WorldStoreTest, WhatAnOpeningReadIsTrustedOnlyForTheSameFile) {
  // Opened, then replaced by another writer with a branch record: the write gate reads it anew.
  write_text(file(), kWorldText);
  ASSERT_TRUE(load_world_file(file()));
  auto canonical = load_world_for_write(file());
  ASSERT_TRUE(canonical) << canonical.error();
  EXPECT_FALSE(canonical->has_value());
  write_text(
      file(),
      "{" + kWorldMembers +
          R"(,"experimentalBranch":{"id":"b","name":"Dark","baseBookId":"book-1","baseWorldId":"w0"}})");
  auto exported = load_world_for_write(file());
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().rfind("This is an exported branch World.", 0), 0u) << exported.error();

  // Opened, then damaged by another writer: the save reads it anew and keeps it.
  write_text(file(), kWorldText);
  ASSERT_TRUE(load_world_file(file()));
  ASSERT_TRUE(load_world_for_write(file()));
  const std::string damaged = "{\"id\":\"w1\",";
  write_text(file(), damaged);
  auto saved = world_lock_guard(file(), world_named("New"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), json::parse(damaged).error());
  EXPECT_EQ(read_text(file()), damaged);
}

TEST_F(WorldStoreTest, CreatingABookWorldNeverReplacesOne) {
  const fs::path book = make_project();
  auto created = create_world_for_book(book, "  Marches \t", "2026-03-04T05:06:07Z");
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->name, "Marches");
  EXPECT_EQ(created->created_at, created->updated_at);
  EXPECT_EQ(created->schema_version, 37u);
  EXPECT_TRUE(fs::is_directory(book / "world"));
  const std::string stored = read_text(book / "world.json");

  auto again = create_world_for_book(book, "Other", "2026-03-04T05:06:08Z");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "This book already has a world.");
  EXPECT_EQ(read_text(book / "world.json"), stored);
}

TEST_F(WorldStoreTest, PresenceLooksAtBothFolders) {
  const fs::path book = root() / "Book", series = root() / "Series";
  fs::create_directories(book);
  fs::create_directories(series);
  EXPECT_EQ(world_json_presence(book, std::nullopt), WorldJsonPresence::Neither);
  EXPECT_EQ(world_json_presence(book, series), WorldJsonPresence::Neither);
  write_text(series / "world.json", "");
  EXPECT_EQ(world_json_presence(book, series), WorldJsonPresence::SeriesOnly);
  EXPECT_EQ(world_json_presence(book, std::nullopt), WorldJsonPresence::Neither);
  fs::create_directory(book / "world.json");  // any kind of entry counts
  EXPECT_EQ(world_json_presence(book, series), WorldJsonPresence::Both);
  EXPECT_EQ(world_json_presence(book, root() / "Gone"), WorldJsonPresence::BookOnly);
}

}  // namespace
}  // namespace sorvel::persistence::testing

namespace sorvel::persistence::testing {
namespace {

// The stored text of a World saved for the first time (no file to judge its size by) starts with
// room for a small record, as every fresh JSON text does.
TEST(WorldStoredText, AFirstSaveStartsWithRoomForASmallRecord) {
  const model::World tiny = model::new_world("", "", "");
  const std::string text = canonical_world_text(tiny);
  ASSERT_LT(text.size(), 128u) << text;
  EXPECT_GE(text.capacity(), 128u);
}

}  // namespace
}  // namespace sorvel::persistence::testing
