// Branch storage, owners, creation, loading and listing, on small books made per test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/lifecycle/branch_listing.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/branches/referenced_files.hpp"
#include "src/persistence/branches/working_copy_identity.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/world/identities/identity_repair.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

json::Value read_json(const fs::path& path) {
  auto value = json::parse(read_text(path));
  EXPECT_TRUE(value.ok());
  return value.ok() ? *value : json::Value();
}

// The branch identity as a document shows it: in its record's order, at the given indentation.
std::string identity_text(const model::ExperimentalBranch& identity, const std::string& pad) {
  return "\"experimentalBranch\": {\n" + pad + "  \"id\": \"" + identity.id + "\",\n" + pad +
         "  \"name\": \"" + identity.name + "\",\n" + pad + "  \"baseBookId\": \"" + identity.base_book_id +
         "\",\n" + pad + "  \"baseWorldId\": \"" + identity.base_world_id + "\"\n" + pad + "}";
}

// A branch source file: its value and the digest of its bytes as stored; a link, a folder, a
// missing file or bytes that are not one JSON value are refused.
TEST_F(BranchTest, BranchSourceFileValueAndDigest) {
  const fs::path dir = root() / "sources";
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    write_text(dir / name, bytes);
    return dir / name;
  };
  auto ok = read_branch_source_file(write("ok.json", "{\"a\":[1,2]}\n\n"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(json::write_compact(ok->value), "{\"a\":[1,2]}");
  // sha256 of the bytes as stored, trailing line breaks included
  EXPECT_EQ(ok->sha256, "d4f143869e9dedf3610951217569bc1a31d62ea1b317c73e7ddb59e2b060d162");

  fs::create_symlink(dir / "ok.json", dir / "link.json");
  EXPECT_EQ(read_branch_source_file(dir / "link.json").error(), "Branch sources must be regular files");
  EXPECT_EQ(read_branch_source_file(dir).error(), "Branch sources must be regular files");
  EXPECT_EQ(read_branch_source_file(dir / "missing.json").error(), os_error_text(ENOENT));
  for (const char* bad : {"{} x", "", "\xef\xbb\xbf{}", "\"\xff\""})
    EXPECT_FALSE(read_branch_source_file(write("bad.json", bad)).ok()) << bad;
}

TEST_F(BranchTest, CreationCopiesTheBaseAndMakesAWorkingCopyThatLoads) {
  auto book = make_book();
  write_text(book / "assets/cover.png", "png");
  auto created = branch_ok(book, "  Dark ending \t");
  const auto& s = created.snapshot;
  EXPECT_EQ(s.identity.name, "Dark ending");
  EXPECT_EQ(s.identity.base_book_id, "book-1");
  EXPECT_EQ(s.identity.base_world_id, "world-1");
  const fs::path working = created.project_path;
  EXPECT_EQ(working.filename(), "Working.bookproj");
  const fs::path folder = working.parent_path();
  EXPECT_EQ(folder.filename(), s.identity.id);
  EXPECT_EQ(folder.parent_path(), book.parent_path() / ".sorvel-branches");

  // The base holds exactly the reviewed bytes; the working copy is a distinct, marked book.
  EXPECT_EQ(content_hash_hex(read_text(folder / "base/book" / s.book_file)), s.book_sha256);
  EXPECT_EQ(content_hash_hex(read_text(folder / "base/world/world.json")), s.world_sha256);
  EXPECT_EQ(read_text(folder / "base/world/world.json"), kWorldText);
  EXPECT_EQ(read_text(working / "assets/cover.png"), "png");
  auto wbook = read_json(working / s.book_file);
  EXPECT_EQ(wbook["id"].as_string(), s.branch_book_id);
  EXPECT_EQ(wbook["metadata"]["title"].as_string(), "T [Branch: Dark ending]");
  EXPECT_EQ(wbook["metadata"]["experimentalBranch"]["id"].as_string(), s.identity.id);
  auto wworld = read_json(working / "world.json");
  EXPECT_EQ(wworld["id"].as_string(), s.branch_world_id);
  EXPECT_EQ(wworld["name"].as_string(), "Marches [Branch: Dark ending]");
  EXPECT_EQ(wworld["schemaVersion"].as_uint(), 37u);
  EXPECT_FALSE(wworld.find("changeReviews") || wworld.find("assistanceDecisions"));
  EXPECT_FALSE(wworld["knowledge"].find("decisions"));
  EXPECT_EQ(wworld["entities"][0]["bookId"].as_string(), s.branch_book_id);
  // Creation edits generic trees, so every document it writes keeps its keys in byte order, the
  // identity's too; nothing else is added or lost on the way.
  for (const fs::path& written : {working / "world.json", working / s.book_file}) {
    const std::string text = read_text(written);
    EXPECT_EQ(text, json::write_pretty(read_json(written))) << written;
    EXPECT_EQ(text.find(identity_text(s.identity, "  ")), std::string::npos) << text;
  }
  EXPECT_FALSE(wworld["entities"][0].find("sharedBlockId"));
  EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"Working.bookproj", "base", "branch.json"}));
  EXPECT_EQ(folder_names(folder.parent_path()), std::vector<std::string>{s.identity.id});

  auto loaded = read_branch_state(working);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, s);

  // Two walks of unchanged folders agree; the stored record is the pretty form of the snapshot.
  EXPECT_EQ(read_text(folder / "branch.json"), json::write_pretty(s));
}

TEST_F(BranchTest, LoadingRefusesATouchedBaseOrAForeignFolder) {
  auto book = make_book();
  auto created = branch_ok(book);
  const fs::path working = created.project_path;
  const fs::path folder = working.parent_path();

  EXPECT_EQ(load_branch_snapshot(book).error(), "Invalid branch project folder");
  write_text(folder / "base/book/notes.txt", "extra");
  EXPECT_EQ(load_branch_snapshot(working).error(), "A branch base inventory changed or is missing");
  fs::remove(folder / "base/book/notes.txt");

  // Same size, other bytes: the scan's digest differs from the record.
  std::string world = read_text(folder / "base/world/world.json");
  world[world.size() - 2] = '}' == world[world.size() - 2] ? ']' : '}';
  write_text(folder / "base/world/world.json", world);
  EXPECT_EQ(load_branch_snapshot(working).error(), "A branch base inventory changed or is missing");
  write_text(folder / "base/world/world.json", kWorldText);
  ASSERT_TRUE(load_branch_snapshot(working).ok());

  auto wbook = read_json(working / "book.json");
  wbook.as_object()["id"] = json::Value("someone-else");
  write_text(working / "book.json", json::write_pretty(wbook));
  EXPECT_EQ(load_branch_snapshot(working).error(), "The branch book identity does not match its snapshot");
}

// The checks run in their order: the record's version and folder name first, then the working
// book's identity (so an edited baseBookId is caught there), then the World's origin when its
// world.json names one.
TEST_F(BranchTest, LoadingChecksTheRecordThenTheWorkingBookThenTheWorldOrigin) {
  auto book = make_book();
  auto created = branch_ok(book);
  const fs::path working = created.project_path;
  const fs::path folder = working.parent_path();
  const json::Value stored = read_json(folder / "branch.json");
  const std::string stored_world = read_text(working / "world.json");
  const struct {
    const char* what;
    std::function<void(json::Value& record, json::Value& world)> edit;
    std::string answer;  // "" when it loads
  } cases[] = {
      {"version 2", [](json::Value& r, json::Value&) { r.as_object()["version"] = json::Value(2); },
       "Invalid branch identity"},
      {"another base book id",
       [](json::Value& r, json::Value&) { r.as_object()["identity"].as_object()["baseBookId"] = json::Value("x"); },
       "The branch book identity does not match its snapshot"},
      {"another origin in world.json",
       [](json::Value&, json::Value& w) { w.as_object()["experimentalBranch"].as_object()["name"] = json::Value("x"); },
       "The branch World origin does not match its snapshot"},
      {"no origin in world.json", [](json::Value&, json::Value& w) { w.as_object().erase("experimentalBranch"); },
       ""},
      {"no origin and another World id",
       [](json::Value&, json::Value& w) {
         w.as_object().erase("experimentalBranch");
         w.as_object()["id"] = json::Value("x");
       },
       "The branch World identity does not match its snapshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json::Value record = stored;
    auto world = json::parse(stored_world);
    ASSERT_TRUE(world.ok());
    ASSERT_TRUE(world->find("experimentalBranch"));
    c.edit(record, *world);
    write_text(folder / "branch.json", json::write_pretty(record));
    write_text(working / "world.json", json::write_pretty(*world));
    auto loaded = load_branch_snapshot(working);
    EXPECT_EQ(loaded.ok() ? "" : loaded.error(), c.answer);
  }
  write_text(folder / "branch.json", json::write_pretty(stored));
  write_text(working / "world.json", stored_world);
  ASSERT_TRUE(load_branch_snapshot(working).ok());
  // A branch folder renamed by hand no longer names its branch.
  const fs::path renamed = folder.parent_path() / "00000000-0000-4000-8000-000000000000";
  fs::rename(folder, renamed);
  EXPECT_EQ(load_branch_snapshot(renamed / "Working.bookproj").error(), "Invalid branch identity");
}

// The base book is read as a book, not only for its id: a base whose record matches its bytes

// A caller that already holds the branch's World has it checked in place of the working copy's
// world.json, which is then not read at all; the discard check still comes first.
TEST_F(BranchTest, ABranchStateForAWorldInHandUsesThatWorld) {
  auto book = make_book();
  auto created = branch_ok(book);
  const fs::path working = created.project_path;
  write_text(working / "world.json", "not json");
  model::World world;
  world.id = created.snapshot.branch_world_id;
  auto loaded = read_branch_state_for_world(working, world);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, created.snapshot);
  world.id = "other";
  EXPECT_EQ(read_branch_state_for_world(working, world).error(),
            "The branch World identity does not match its snapshot");
  fs::create_directory(working / ".branch-discarded.json");
  world.id = created.snapshot.branch_world_id;
  EXPECT_EQ(read_branch_state_for_world(working, world).error(),
            "This branch is discarded. Restore it from the original book before opening or editing it");
}

// but that no longer reads as a book (as an archive from elsewhere may carry) is refused.
TEST_F(BranchTest, LoadingReadsTheBaseBookAsABook) {
  auto book = make_book();
  auto created = branch_ok(book);
  const fs::path folder = fs::path(created.project_path).parent_path();
  const std::string stub = R"({"id":"book-1"})";
  write_text(folder / "base/book/book.json", stub);
  edit_json(folder / "branch.json", [&](json::Value& record) {
    record.as_object()["bookSha256"] = json::Value(content_hash_hex(stub));
    for (auto& file : record.as_object()["files"].as_array()) {
      if (file["owner"].as_string() == "book" && file["path"].as_string() == "book.json") {
        file.as_object()["sha256"] = json::Value(content_hash_hex(stub));
        file.as_object()["bytes"] = json::Value(static_cast<std::uint64_t>(stub.size()));
      }
    }
  });
  auto stub_value = json::parse(stub);
  ASSERT_TRUE(stub_value.ok());
  auto as_book = model::deserialize_book_value(*stub_value);
  ASSERT_FALSE(as_book.ok());
  EXPECT_EQ(load_branch_snapshot(created.project_path).error(), as_book.error());
}

// The branch World is checked as a saved World is: a source World whose entries repeat an id
// gives no branch (and no half-made folder), since the working copy could never be saved.
TEST_F(BranchTest, CreationRefusesAWorldThatCouldNotBeSaved) {
  auto book = make_book();
  std::string world = kWorldText;
  world.replace(world.rfind("]}"), 2, R"(,{"id":"e1","kind":"place","name":"Keep"}]})");
  write_text(book / "world.json", world);
  auto created = branch(book);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "World identities need repair before writing: \"/entities: e1\"");
  EXPECT_TRUE(folder_names(book.parent_path() / ".sorvel-branches").empty());
  EXPECT_EQ(read_text(book / "world.json"), world);

  // The identities are checked before the reviewed revisions are compared: a World that could
  // not be saved is named as such even when the review is stale.
  auto source = resolve_branch_owners(book.string(), registry());
  ASSERT_TRUE(source.ok()) << source.error();
  auto storage = branch_storage_dir(source->project_path, true);
  ASSERT_TRUE(storage.ok());
  BranchRequest stale{source->project_path, source->world_file,        *storage,         "B",
                      source->book_sha256,  content_hash_hex("older"), source->series_id};
  EXPECT_EQ(create_branch(stale).error().rfind("World identities need repair before writing: ", 0), 0u)
      << create_branch(stale).error();
}

// A save in the working copy audits the World's identities as any save does: a duplicate id is
// refused and the working World keeps its bytes; a sound edit keeps the branch record.
TEST_F(BranchTest, ASaveInTheWorkingCopyAuditsIdentities) {
  auto created = branch_ok(make_book());
  const fs::path world_file = fs::path(created.project_path) / "world.json";
  auto opened = load_world_file(world_file);
  ASSERT_TRUE(opened.ok() && opened->has_value()) << (opened.ok() ? "" : opened.error());
  model::World world = **opened;
  world.name = "Marches, edited";
  ASSERT_TRUE(world_lock_guard(world_file, world));
  const std::string before = read_text(world_file);
  EXPECT_EQ(read_json(world_file)["experimentalBranch"]["id"].as_string(), created.snapshot.identity.id);
  // A branch's World is stored from its value: every object's keys, the branch record's too, in
  // byte order.
  EXPECT_EQ(before, json::write_pretty(read_json(world_file)));
  EXPECT_EQ(before.find(identity_text(created.snapshot.identity, "  ")), std::string::npos) << before;

  world.entities.push_back(world.entities.front());
  auto refused = world_lock_guard(world_file, world);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("World identities need repair before writing: \"/entities: ", 0), 0u)
      << refused.error();
  EXPECT_EQ(read_text(world_file), before);
}

// An identity repair of a branch's World writes it as a save does: every object's keys, the
// branch record's too, in byte order.
TEST_F(BranchTest, AnIdentityRepairInTheWorkingCopyWritesKeysInByteOrder) {
  auto created = branch_ok(make_book());
  const fs::path world_file = fs::path(created.project_path) / "world.json";
  edit_json(world_file, [](json::Value& value) {
    json::Array& entities = value.as_object().find("entities")->as_array();
    json::Value twin = entities.front();
    twin.as_object().insert_or_assign("name", json::Value("Bea"));
    entities.push_back(std::move(twin));
  });
  auto opened = load_world_file(world_file);
  ASSERT_TRUE(opened.ok() && opened->has_value()) << (opened.ok() ? "" : opened.error());
  auto source = read_identity_repair(world_file, **opened);
  ASSERT_TRUE(source.ok()) << source.error();
  auto draft_value = json::parse(source->json);
  ASSERT_TRUE(draft_value.ok());
  draft_value->as_object().find("entities")->as_array().back().as_object().insert_or_assign("id",
                                                                                          json::Value("e2"));
  const std::string draft = json::write_pretty(*draft_value);
  auto review = prepare_identity_repair(world_file, **opened, source->revision, draft);
  ASSERT_TRUE(review.ok()) << review.error();
  auto applied = apply_identity_repair(world_file, **opened, source->revision, draft, review->revision);
  ASSERT_TRUE(applied.ok()) << applied.error();
  const std::string after = read_text(world_file);
  EXPECT_EQ(read_json(world_file)["experimentalBranch"]["id"].as_string(), created.snapshot.identity.id);
  EXPECT_EQ(after, json::write_pretty(read_json(world_file)));
  EXPECT_EQ(after.find(identity_text(created.snapshot.identity, "  ")), std::string::npos) << after;
}

// The rename publishes the branch; a folder sync that fails after it does not make a committed
// branch a reported failure.
TEST_F(BranchTest, AFailureAfterTheCommitRenameKeepsTheBranchCreated) {
  auto book = make_book();
  Result<model::CreatedBranch> created = make_error("not run");
  {
    DescriptorsRunOutAt guard("branch-commit");
    created = branch(book);
  }
  ASSERT_TRUE(created.ok()) << created.error();
  EXPECT_TRUE(read_branch_state(created->project_path).ok());
}

TEST_F(BranchTest, CreationRefusals) {
  auto book = make_book();
  auto source = resolve_branch_owners(book.string(), registry());
  ASSERT_TRUE(source.ok()) << source.error();
  auto storage = branch_storage_dir(source->project_path, true);
  ASSERT_TRUE(storage.ok());
  BranchRequest request{source->project_path, source->world_file,   *storage,         "B",
                        source->book_sha256,  source->world_sha256, source->series_id};

  auto stale = request;
  stale.book_sha256 = content_hash_hex("older");
  EXPECT_EQ(create_branch(stale).error(),
            "The book or World changed; save and review the branch source again");
  auto misnamed = request;
  misnamed.world_file = (book / "World.json").string();
  EXPECT_EQ(create_branch(misnamed).error(), "The branch needs the owning world.json file");
  // A bare name has the empty folder as its parent, which does not canonicalize; an empty path
  // has no parent at all.
  auto bare = request;
  bare.world_file = "world.json";
  EXPECT_EQ(create_branch(bare).error(), os_error_text(ENOENT));
  auto empty = request;
  empty.world_file = "";
  EXPECT_EQ(create_branch(empty).error(), "World folder missing");
  auto inside = request;
  inside.storage = book;
  EXPECT_EQ(create_branch(inside).error(), "Create branches outside the source owner folders");
  // A look at the destination that fails is not a destination found: the staging folder's
  // creation answers with its own error.
  auto not_a_folder = request;
  not_a_folder.storage = (book.parent_path() / "storage-file").string();
  write_text(not_a_folder.storage, "file");
  EXPECT_EQ(create_branch(not_a_folder).error(), os_error_text(ENOTDIR));
  EXPECT_EQ(read_text(not_a_folder.storage), "file");
  write_text(book / "branch.json", "{}");
  EXPECT_EQ(create_branch(request).error(), "Finish project recovery before creating a branch");
  fs::remove(book / "branch.json");
  EXPECT_TRUE(folder_names(*storage).empty());  // no staging folder left behind

  auto created = branch_ok(book);
  auto again = resolve_branch_owners(created.project_path, registry());
  EXPECT_EQ(again.error(), "Open the original book to create or list its branches");
}

// The manifest and the style file decide what a snapshot can hold; each source is refused by its
// own sentence, or branched, and no refusal leaves a staging folder behind.
TEST_F(BranchTest, CreationChecksTheManifestAndTheStyleFile) {
  auto set = [](const char* key, const char* value) {
    return [key, value](const fs::path& book) {
      edit_json(book / "manifest.json", [&](json::Value& m) { m.as_object()[key] = json::Value(value); });
    };
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::string answer;  // empty: branched
  } cases[] = {
      {"assets with a final slash", set("assetsDir", "assets/"), ""},
      {"another assets folder", set("assetsDir", "pictures"), "Unsupported project asset or export directory"},
      {"another exports folder", set("exportsDir", "out/"), "Unsupported project asset or export directory"},
      {"manifest version 3", set("version", "3"), "Unsupported project manifest"},
      {"no style file", [](const fs::path& book) { fs::remove(book / "styles.json"); }, ""},
      {"style file in the cache",
       [&](const fs::path& book) {
         fs::create_directories(book / "cache");
         fs::rename(book / "styles.json", book / "cache/styles.json");
         set("stylesFile", "cache/styles.json")(book);
       },
       "The style file is outside the snapshot's project files"},
      // Read as a style file before the paths are compared: the style file's own error comes first.
      {"style file is the manifest", set("stylesFile", "manifest.json"), "missing field `profiles`"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = make_book("Source " + std::to_string(++n));
    c.edit(book);
    const fs::path root = fs::canonical(book);
    auto storage = branch_storage_dir(root.string(), true);
    ASSERT_TRUE(storage.ok()) << storage.error();
    const auto before = folder_names(*storage);
    auto created = create_branch({root.string(), (root / "world.json").string(), *storage, "B",
                                  content_hash_hex(read_text(root / "book.json")),
                                  content_hash_hex(read_text(root / "world.json")), std::nullopt});
    EXPECT_EQ(created.ok() ? "" : created.error(), c.answer);
    if (!c.answer.empty()) {
      EXPECT_EQ(folder_names(*storage), before);
    }
  }
}

// Every file the book and its World name must be a regular file inside its owner's folder
// before anything is copied; the first that is not stops the creation.
TEST_F(BranchTest, ReferencedFilesMustBeRegularFilesOfTheirOwner) {
  auto book = make_book();
  const fs::path root = fs::canonical(book);
  write_text(root / "assets/cover.png", "png");
  fs::create_directories(root / "assets/folder.png");
  write_text(root / "outside.png", "png");
  fs::create_symlink(root / "outside.png", root / "assets/link.png");
  const TransactionOwners owners{{"book", root}, {"world", root}};
  const struct {
    std::string filename;
    std::string error;  // empty: accepted
  } cases[] = {
      {"cover.png", ""},
      {"missing.png", os_error_text(ENOENT)},
      {"folder.png", "Branch sources must be regular files"},
      {"", "Invalid transaction path"},
      {"link.png", "Transaction paths cannot contain symlinks"},
      {"../outside.png", "Invalid transaction path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filename);
    model::Book source;
    source.assets.push_back(model::ImageAsset{});
    source.assets.back().filename = c.filename;
    auto checked = check_branch_media_sources(source, model::World{}, owners);
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << checked.error();
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

TEST_F(BranchTest, BranchNames) {
  const std::string accented = [] {
    std::string s;
    for (int i = 0; i < 120; ++i) s += "é";
    return s;
  }();
  struct Case {
    std::string name;
    const char* trimmed;  // nullptr: refused
  } cases[] = {
      {"  Dark  ", "Dark"},
      {accented, accented.c_str()},
      {accented + "é", nullptr},
      {"", nullptr},
      {" \u3000 ", nullptr},
      {"a\tb", nullptr},
      {"a\xc2\x85"
       "b",
       nullptr},
  };
  for (const auto& c : cases) {
    auto checked = checked_branch_name(c.name);
    if (c.trimmed) {
      ASSERT_TRUE(checked.ok()) << c.name;
      EXPECT_EQ(*checked, c.trimmed);
    } else {
      EXPECT_EQ(checked.error(), "Give the branch a name of 1–120 characters") << c.name;
    }
  }
}

TEST_F(BranchTest, OwnersOfABook) {
  auto book = make_book();
  auto source = resolve_branch_owners(book.string(), registry());
  ASSERT_TRUE(source.ok()) << source.error();
  EXPECT_EQ(source->project_path, book.string());
  EXPECT_EQ(source->world_file, (book / "world.json").string());
  EXPECT_EQ(source->world_name, "Marches");
  EXPECT_EQ(source->world_sha256, content_hash_hex(kWorldText));
  EXPECT_FALSE(source->series_id);
  EXPECT_EQ(json::write_compact(*source).find("\"seriesId\":null}") != std::string::npos, true);

  // A World shared through one series is the owner; two series owning the book are refused.
  fs::create_directories(root() / "shared");
  write_text(root() / "shared/world.json", R"({"id":"w2","name":"Shared","createdAt":"c","updatedAt":"u"})");
  fs::create_directories(registry().parent_path());
  const std::string member = R"({"projectPath":")" + book.string() + R"(","position":1})";
  write_text(registry(), R"([{"id":"s1","name":"S","books":[)" + member + "," + member +
                             R"(],"worldPath":")" + (root() / "shared").string() + R"("}])");
  source = resolve_branch_owners(book.string(), registry());
  ASSERT_TRUE(source.ok()) << source.error();
  EXPECT_EQ(source->series_id, "s1");
  EXPECT_EQ(source->world_id, "w2");
  write_text(registry(), R"([{"id":"s1","name":"S","books":[)" + member +
                             R"(]},{"id":"s2","name":"T","books":[)" + member + "]}]");
  EXPECT_EQ(resolve_branch_owners(book.string(), registry()).error(),
            "This book has more than one series owner; resolve its ownership before branching");
  fs::remove(registry());

  fs::remove(book / "world.json");
  EXPECT_EQ(resolve_branch_owners(book.string(), registry()).error(),
            "The owning World is missing; restore or link it before branching");
  fs::create_directory(book / "world.json");
  EXPECT_EQ(resolve_branch_owners(book.string(), registry()).error(),
            "The owning World must be a regular file");
}

TEST_F(BranchTest, ListingSharesStorageAndReportsDamagedFolders) {
  auto winter = make_book("Winter");
  auto summer = make_book("Summer");
  auto empty = list_branches(winter.string(), registry());
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_TRUE(empty->entries.empty() && empty->problems.empty());
  EXPECT_FALSE(fs::exists(winter.parent_path() / ".sorvel-branches"));

  auto first = branch_ok(winter, "First");
  auto second = branch_ok(winter, "Second");
  branch_ok(summer, "Other book");
  const fs::path storage = winter.parent_path() / ".sorvel-branches";
  fs::create_directory(storage / ".branch-stage-notes");
  const std::string stray = "0f0e0d0c-0b0a-4908-8706-050403020100";
  write_text(storage / stray, "a file named like a branch");

  auto listed = list_branches(winter.string(), registry());
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->entries.size(), 2u);
  EXPECT_EQ(listed->entries[0].name, "Second");
  EXPECT_EQ(listed->entries[1].name, "First");
  EXPECT_EQ(listed->entries[1].project_path, first.project_path);
  ASSERT_EQ(listed->problems.size(), 1u);
  EXPECT_EQ(listed->problems[0].rfind(stray + ": ", 0), 0u);

  // A discarded branch stays listed and can no longer be opened.
  const fs::path working = second.project_path;
  write_text(working / ".branch-discarded.json",
             R"({"version":1,"branchId":")" + second.snapshot.identity.id + R"(","discardedAt":"x"})");
  listed = list_branches(winter.string(), registry());
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed->entries[0].discarded);
  EXPECT_EQ(read_branch_state(working).error(),
            "This branch is discarded. Restore it from the original book before opening or editing it");
  write_text(working / ".branch-discarded.json", R"({"version":1,"branchId":"other","discardedAt":"x"})");
  listed = list_branches(winter.string(), registry());
  ASSERT_EQ(listed->problems.size(), 2u);
  const std::string wrong_marker = second.snapshot.identity.id + ": Branch discard identity does not match";
  EXPECT_NE(std::find(listed->problems.begin(), listed->problems.end(), wrong_marker),
            listed->problems.end());

  fs::remove_all(storage);
  write_text(storage, "");
  EXPECT_EQ(list_branches(winter.string(), registry()).error(), "Branch storage must be a regular directory");
  EXPECT_EQ(branch(winter).error(), "Branch storage must be a regular directory");
}

TEST_F(BranchTest, InventoryScanOrderAndRefusals) {
  auto book = make_book();
  write_text(book / "B.txt", "b");
  write_text(book / "a.txt", "a");
  write_text(book / ".branches", "kept out");
  write_text(book / ".branch-marker-0f0e0d0c-0b0a-4908-8706-050403020100", "kept out");
  // Only the branch operations' own temporaries are passed over: one the atomic writer left
  // behind is walked like any other file of the book.
  write_text(book / ".sorvel-write-0f0e0d0c-0b0a-4908-8706-050403020100.tmp", "walked");
  fs::create_directories(book / "assets/empty");
  write_text(book / "assets/.hidden", "h");
  fs::create_directories(book / "world");
  write_text(book / "world/map.png", "m");
  TransactionOwners owners{{"book", book}, {"world", book}};
  auto scanned = scan_branch_inventory(owners);
  ASSERT_TRUE(scanned.ok()) << scanned.error();
  std::vector<std::string> files;
  for (const auto& f : scanned->files) files.push_back(f.owner + ":" + f.path);
  EXPECT_EQ(files, (std::vector<std::string>{"book:.sorvel-write-0f0e0d0c-0b0a-4908-8706-050403020100.tmp",
                                             "book:B.txt", "book:a.txt", "book:assets/.hidden",
                                             "book:book.json", "book:manifest.json", "book:styles.json",
                                             "world:world.json", "world:world/map.png"}));
  std::vector<std::string> folders;
  for (const auto& d : scanned->directories) folders.push_back(d.owner + ":" + d.path);
  EXPECT_EQ(folders, (std::vector<std::string>{"book:assets", "book:assets/empty", "world:world"}));

  fs::create_symlink("a.txt", book / "assets/link");
  EXPECT_EQ(scan_branch_inventory(owners).error(), "A branch source contains a symlink");
  // Children are taken one by one in byte order: a bad name sorting before the link stops the
  // walk first.
  write_text(book / "assets/\x80", "");
  fs::rename(book / "assets/link", book / "assets/\xc3\xa9link");
  EXPECT_EQ(scan_branch_inventory(owners).error(), "Branch paths must be valid UTF-8");
  fs::remove(book / "assets/\x80");
  fs::remove(book / "assets/\xc3\xa9link");
  write_text(book / ".branch-marker-notes", "");
  EXPECT_EQ(scan_branch_inventory(owners).error(), "Finish project recovery before creating a branch");
}

// Copies stream: a file past the gigabyte that whole-file reads stop at copies byte for byte
// (a sparse file, so the test costs no disk), and a target that exists already is never
// replaced, a link there included.
TEST_F(BranchTest, BranchFilesCopyByStreamingIntoNewFilesOnly) {
  const fs::path large = root() / "large.bin";
  const std::uint64_t size = (std::uint64_t{1} << 30) + 70'000;
  {
    std::FILE* file = std::fopen(large.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("head", file);
    ASSERT_EQ(std::fseek(file, static_cast<long>(size - 4), SEEK_SET), 0);
    std::fputs("tail", file);
    std::fclose(file);
  }
  ASSERT_EQ(fs::file_size(large), size);
  const fs::path copy = root() / "copy.bin";
  auto copied = copy_branch_file(large, copy);
  ASSERT_TRUE(copied.ok()) << copied.error();
  ASSERT_EQ(fs::file_size(copy), size);
  {
    std::FILE* file = std::fopen(copy.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char head[5] = {}, tail[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, file), 4u);
    ASSERT_EQ(std::fseek(file, static_cast<long>(size - 4), SEEK_SET), 0);
    EXPECT_EQ(std::fread(tail, 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(head, "head");
    EXPECT_STREQ(tail, "tail");
  }
  // The zeros between stay holes where the source has them: the copy takes a few blocks of disk,
  // not a gigabyte.
  struct stat source_info {
  }, copy_info{};
  ASSERT_EQ(::stat(large.c_str(), &source_info), 0);
  ASSERT_EQ(::stat(copy.c_str(), &copy_info), 0);
  if (static_cast<std::uint64_t>(source_info.st_blocks) * 512 < (std::uint64_t{1} << 20)) {
    EXPECT_LT(static_cast<std::uint64_t>(copy_info.st_blocks) * 512, std::uint64_t{1} << 20);
  }
  fs::remove(large);
  fs::remove(copy);

  write_text(root() / "new.txt", "new");
  write_text(root() / "old.txt", "old");
  EXPECT_EQ(copy_branch_file(root() / "new.txt", root() / "old.txt").error(), os_error_text(EEXIST));
  EXPECT_EQ(read_text(root() / "old.txt"), "old");
  fs::create_symlink("elsewhere.txt", root() / "link.txt");
  EXPECT_FALSE(copy_branch_file(root() / "new.txt", root() / "link.txt").ok());
  EXPECT_FALSE(fs::exists(root() / "elsewhere.txt"));
  EXPECT_EQ(copy_branch_file(root(), root() / "folder-copy").error(), "Branch sources must be regular files");
}

// The steps of the shared file writers met while a test runs.
std::vector<std::string>& writer_steps() {
  static std::vector<std::string> steps;
  return steps;
}
void note_writer_step(const char* step) { writer_steps().emplace_back(step); }

// A branch's new files are written straight to their names: no temporary of the atomic writer
// beside them, and a name already taken is refused without touching what is there.
TEST_F(BranchTest, NewBranchFilesAreWrittenInPlace) {
  writer_steps().clear();
  set_storage_step_hook(&note_writer_step);
  auto written = write_new_branch_file(root() / "branch.json", "{}");
  auto again = write_new_branch_file(root() / "branch.json", "[]");
  set_storage_step_hook(nullptr);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(again.error(), os_error_text(EEXIST));
  EXPECT_EQ(read_text(root() / "branch.json"), "{}");
  EXPECT_TRUE(writer_steps().empty()) << writer_steps().front();
}

// A rewritten document of the working copy replaces the copied bytes in place.
TEST_F(BranchTest, WorkingCopyDocumentsAreRewrittenInPlace) {
  write_text(root() / "side.json", R"({"old":"a longer text than the new one"})");
  auto value = json::parse(R"({"b":1,"a":[]})");
  ASSERT_TRUE(value.ok());
  writer_steps().clear();
  set_storage_step_hook(&note_writer_step);
  auto written = write_json_value_file(root() / "side.json", *value);
  set_storage_step_hook(nullptr);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(read_text(root() / "side.json"), "{\n  \"a\": [],\n  \"b\": 1\n}");
  EXPECT_TRUE(writer_steps().empty()) << writer_steps().front();
}

// The top-level JSON side files and the drafts of the working copy point at the branch's ids;
// a side file that is not JSON and JSON inside other folders stay as copied, and the base keeps
// the source bytes.
TEST_F(BranchTest, WorkingCopySideFilesAndDraftsPointAtTheBranch) {
  auto book = make_book();
  const std::string notes =
      R"({"bookId":"other","items":[{"bookId":"book-1","sharedBlockId":"s","deep":[{"worldId":"world-1","sharedBlockId":1}]}]})";
  write_text(book / "notes.json", notes);
  write_text(book / "broken.json", "not json {");
  write_text(book / "assets/meta.json", R"({"bookId":"book-1"})");
  std::string draft = book_text("", "", R"("extra":{"bookId":"draft-2"},)");
  draft.replace(draft.find("book-1"), 6, "draft-2");
  fs::create_directories(book / "drafts");
  write_text(book / "drafts/draft-2.json", draft);
  write_text(book / "drafts/plain.json", R"({"id":"keep","bookId":"book-1"})");

  auto created = branch_ok(book);
  const auto& s = created.snapshot;
  const fs::path working = created.project_path;
  const std::string book_id = s.branch_book_id;
  EXPECT_EQ(json::write_compact(read_json(working / "notes.json")),
            R"({"bookId":"other","items":[{"bookId":")" + book_id + R"(","deep":[{"worldId":")" +
                s.branch_world_id + R"("}]}]})");
  EXPECT_EQ(read_text(working / "broken.json"), "not json {");
  EXPECT_EQ(read_text(working / "assets/meta.json"), R"({"bookId":"book-1"})");
  auto rewritten = read_json(working / "drafts/draft-2.json");
  EXPECT_EQ(rewritten["id"].as_string(), book_id);
  EXPECT_EQ(rewritten["extra"]["bookId"].as_string(), book_id);
  EXPECT_EQ(rewritten["metadata"]["title"].as_string(), "T [Branch: Dark ending]");
  EXPECT_EQ(rewritten["metadata"]["experimentalBranch"]["id"].as_string(), s.identity.id);
  EXPECT_EQ(json::write_compact(read_json(working / "drafts/plain.json")),
            R"({"bookId":")" + book_id + R"(","id":"keep"})");
  EXPECT_EQ(read_text(working.parent_path() / "base/book/notes.json"), notes);
  EXPECT_EQ(read_text(working.parent_path() / "base/book/drafts/draft-2.json"), draft);
}

TEST_F(BranchTest, IdentityReferencesAreRedirectedAtEveryDepth) {
  auto value = json::parse(
      R"({"bookId":"b","sharedBlockId":1,"list":[{"worldId":"w","sharedBlockId":2,"x":{"bookId":"other"}}]})");
  ASSERT_TRUE(value.ok());
  rewrite_identity_references(*value, "b", "B", "w", "W");
  EXPECT_EQ(json::write_compact(*value), R"({"bookId":"B","list":[{"worldId":"W","x":{"bookId":"other"}}]})");
}

}  // namespace
}  // namespace sorvel::persistence::testing
