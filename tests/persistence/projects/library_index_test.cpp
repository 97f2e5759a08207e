// The library index: its file, the front end's entries, the entries derived from Worlds, series
// membership and fact positions, and projects that cannot be checked. Reads of a project's book
// never follow a link out of it, and no read waits on a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "json/text.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_creation.hpp"
#include "src/persistence/library/library_index_file.hpp"
#include "src/persistence/library/library_index_operations.hpp"
#include "src/persistence/library/library_project_check.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

model::IndexEntry entry(const std::string& project, const std::string& kind, const std::string& text) {
  model::IndexEntry e;
  e.project_id = project;
  e.project_path = project;
  e.book_title = "T";
  e.kind = kind;
  e.target_id = "s1";
  e.target_label = "One";
  e.text = text;
  e.language = "en";
  return e;
}

// An entry with `name` "  Ada  ", one empty alias, a summary and a field shown from book 3;
// a board with an image caption and a note; the inbox with a note without the inbox flag.
const std::string kWorld =
    R"({"id":"w1","name":"Marsh","createdAt":"c","updatedAt":"u","entities":[{"id":"e1","kind":"person","name":"  Ada  ","aliases":[""],
  "summary":"Keeps the ferry.","fields":{"eyes":"grey"},"factPositions":{"eyes":3}}],
  "boards":[{"id":"b1","name":"Plot","nodes":[{"id":"n1","kind":"image","x":0,"y":0,"caption":"Map"},
                                             {"id":"n2","kind":"note","x":0,"y":0,"text":"Storm","caption":"Act 2"}]},
            {"id":"inbox","name":"Inbox","nodes":[{"id":"n3","kind":"note","x":0,"y":0,"text":"Lost","caption":"c"},
                                                  {"id":"n4","kind":"note","x":0,"y":0,"text":"Kept","inbox":true,
                                                   "origin":{"sectionTitle":"Chapter 4"}}]}]})";

class Library : public testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    data_ = root() / "data";
    registry_ = root() / "home" / ".sorvel" / "series.json";
  }
  std::string project(const std::string& name) { return make_project(name).string(); }
  model::LibraryIndex load() {
    auto index = load_library_index(data_, registry_);
    EXPECT_TRUE(index) << index.error();
    return index ? *index : model::LibraryIndex{};
  }
  std::vector<std::string> texts_of(const model::LibraryIndex& index, const std::string& kind) {
    std::vector<std::string> texts;
    for (const auto& e : index.entries) {
      if (e.kind == kind) texts.push_back(e.text + "|" + e.target_label + "|" + e.world_scope.value_or("-"));
    }
    return texts;
  }
  void write_series(const std::string& json) {
    fs::create_directories(registry_.parent_path());
    write_text(registry_, json);
  }
  fs::path data_, registry_;
};

TEST_F(Library, FileReadsLeniently) {
  EXPECT_EQ(read_library_index(data_), model::LibraryIndex{});
  fs::create_directories(data_);
  write_text(data_ / kLibraryIndexFile, R"({"version":2,"entries":[]})");
  EXPECT_EQ(read_library_index(data_), model::LibraryIndex{});
  write_text(
      data_ / kLibraryIndexFile,
      R"({"version":1,"entries":[{"projectId":"p","projectPath":"p","bookTitle":"","kind":"x","targetId":"",)"
      R"("targetLabel":"","text":"","language":"","worldId":null,"mystery":1}]})");
  const model::LibraryIndex index = read_library_index(data_);
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_FALSE(index.entries[0].world_id.has_value());
  ASSERT_TRUE(write_library_index(data_, index));
  EXPECT_EQ(read_text(data_ / kLibraryIndexFile).find("mystery"), std::string::npos);
  EXPECT_EQ(read_text(data_ / kLibraryIndexFile).find("worldId"), std::string::npos);
  EXPECT_EQ(read_text(data_ / kLibraryIndexFile).find("unavailableProjects"), std::string::npos);
}

// The front end's answer: compact, keys in the written order, the empty list and absent keys left out.
TEST_F(Library, TheAnswerIsTheCompactIndex) {
  model::LibraryIndex index;
  index.entries.push_back(entry("p", "scene", ""));
  index.entries[0].metadata_item_index = 18446744073709551615u;
  EXPECT_EQ(library_index_to_json_bytes(index),
            R"({"version":1,"entries":[{"projectId":"p","projectPath":"p","bookTitle":"T","kind":"scene",)"
            R"("targetId":"s1","targetLabel":"One","text":"","language":"en",)"
            R"("metadataItemIndex":18446744073709551615}]})");
  index.unavailable_projects = {"q"};
  EXPECT_TRUE(library_index_to_json_bytes(index).ends_with(R"(}],"unavailableProjects":["q"]})"));
}

// The file's own reader says why it cannot read; the index reader turns that into the empty index.
TEST_F(Library, TheFileReaderAnswersTheRecordOrItsError) {
  const fs::path file = data_ / kLibraryIndexFile;
  EXPECT_EQ(read_library_index_file(file).error().kind, ProjectErrorKind::Io);
  fs::create_directories(data_);
  write_text(file, R"({"version":2,"entries":[]} x)");
  EXPECT_EQ(read_library_index_file(file).error().kind, ProjectErrorKind::Json);
  write_text(file, "{\"version\":2,\"entries\":[]}\n ");
  auto read = read_library_index_file(file);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->version, 2u);
}

TEST_F(Library, PutThreeLoadForgetClear) {
  const std::string a = project("A"), b = project("B"), c = project("C");
  for (const std::string& p : {a, b, c}) {
    auto count = put_library_entries(data_, registry_, p,
                                     {entry(p, "section", "text of " + p), entry(p, "note", "dropped"),
                                      entry("elsewhere", "section", "dropped too")});
    ASSERT_TRUE(count) << count.error();
  }
  model::LibraryIndex index = load();
  EXPECT_EQ(index.entries.size(), 3u);
  EXPECT_TRUE(index.unavailable_projects.empty());

  auto left = forget_library_project(data_, b);
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, 2u);
  const std::string stored = read_text(data_ / kLibraryIndexFile);
  ASSERT_TRUE(forget_library_project(data_, "never indexed"));
  EXPECT_EQ(read_text(data_ / kLibraryIndexFile), stored);

  // A book whose folder vanished keeps its own entries and is listed as unavailable.
  fs::remove_all(c);
  index = load();
  EXPECT_EQ(index.unavailable_projects, std::vector<std::string>{c});
  EXPECT_EQ(index.entries.size(), 2u);

  ASSERT_TRUE(clear_library_index(data_));
  EXPECT_FALSE(fs::exists(data_ / kLibraryIndexFile));
  EXPECT_TRUE(clear_library_index(data_));
  EXPECT_TRUE(load().entries.empty());
  // A name whose metadata cannot be read is no file to remove.
  fs::remove(data_ / kLibraryIndexFile);
  fs::create_symlink(data_ / "gone.json", data_ / kLibraryIndexFile);
  EXPECT_TRUE(clear_library_index(data_));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(data_ / kLibraryIndexFile)));
}

// A World whose interrupted operation cannot be finished leaves its book unavailable.
TEST_F(Library, AWorldWithAPendingRecoveryLeavesItsBookUnavailable) {
  const std::string a = project("A");
  write_text(fs::path(a) / "world.json", kWorld);
  fs::create_directories(fs::path(a) / ".world-import-transaction");
  ASSERT_TRUE(put_library_entries(data_, registry_, a, {}));
  const model::LibraryIndex index = load();
  EXPECT_TRUE(texts_of(index, "world-entry").empty());
  EXPECT_EQ(index.unavailable_projects, std::vector<std::string>{a});
}

// A World whose identities clash is not indexed: its book is listed unavailable.
TEST_F(Library, AWorldWhoseIdentitiesClashLeavesItsBookUnavailable) {
  const std::string a = project("A");
  write_text(
      fs::path(a) / "world.json",
      R"({"id":"w","name":"N","createdAt":"c","updatedAt":"u","entities":[{"id":"e","kind":"k","name":"A"},)"
      R"({"id":"e","kind":"k","name":"B"}]})");
  ASSERT_TRUE(put_library_entries(data_, registry_, a, {}));
  const model::LibraryIndex index = load();
  EXPECT_TRUE(texts_of(index, "world-entry").empty());
  EXPECT_EQ(index.unavailable_projects, std::vector<std::string>{a});
}

TEST_F(Library, WorldEntriesAreDerivedFromTheBooksWorld) {
  const std::string a = project("A");
  write_text(fs::path(a) / "world.json", kWorld);
  ASSERT_TRUE(put_library_entries(data_, registry_, a, {entry(a, "section", "own")}));
  const model::LibraryIndex index = load();
  EXPECT_EQ(texts_of(index, "world-entry"),
            (std::vector<std::string>{"Ada|Ada|book", "Keeps the ferry.|Ada|book", "grey|Ada|book"}));
  EXPECT_EQ(texts_of(index, "note"),
            (std::vector<std::string>{"Map|Plot|book", "Storm|Plot|book", "Act 2|Plot|book", "c|Inbox|book",
                                      "Kept|Chapter 4|book"}));
  // The front end's entry keeps its place before the derived ones.
  EXPECT_EQ(index.entries.front().kind, "section");
  const std::string stored = read_text(data_ / kLibraryIndexFile);
  load();
  EXPECT_EQ(read_text(data_ / kLibraryIndexFile), stored);
}

TEST_F(Library, SeriesWorldAndFactPositions) {
  const std::string early = project("Early"), late = project("Late");
  fs::create_directories(root() / "shared");
  write_text(root() / "shared" / "world.json", kWorld);
  write_text(
      fs::path(early) / "world.json",
      R"({"id":"own","name":"Own","createdAt":"c","updatedAt":"u","entities":[{"id":"x","kind":"place","name":"Home"}]})");
  write_series(R"([{"id":"s","name":"S","worldPath":")" + (root() / "shared").string() +
               R"(","books":[{"projectPath":")" + early + R"(","position":2},{"projectPath":")" + late +
               R"(","position":3}]}])");
  const model::LibraryIndex index = load();
  auto texts = [&](const std::string& p) {
    std::vector<std::string> out;
    for (const auto& e : index.entries) {
      if (e.project_id == p && e.kind == "world-entry")
        out.push_back(e.text + "|" + e.world_scope.value_or("-"));
    }
    return out;
  };
  EXPECT_EQ(texts(early), (std::vector<std::string>{"Ada|book", "Keeps the ferry.|book", "Home|book-local"}));
  EXPECT_EQ(texts(late), (std::vector<std::string>{"Ada|book", "Keeps the ferry.|book", "grey|book"}));

  // A project in two series cannot be indexed.
  write_series(R"([{"id":"s","name":"S","books":[{"projectPath":")" + early +
               R"(","position":1}]},)"
               R"({"id":"t","name":"T","books":[{"projectPath":")" +
               early + R"(","position":1}]}])");
  EXPECT_EQ(load().unavailable_projects, std::vector<std::string>{early});
}

// A series member is opened whole: a book whose light view reads but whose sections do not is
// not indexed.
TEST_F(Library, ASeriesMemberWhoseBookDoesNotOpenIsUnavailable) {
  const std::string book = project("Member");
  write_text(fs::path(book) / "world.json", kWorld);
  write_series(R"([{"id":"s","name":"S","books":[{"projectPath":")" + book + R"(","position":1}]}])");
  ASSERT_TRUE(load().unavailable_projects.empty());
  std::string text = read_text(fs::path(book) / "book.json");
  const auto at = text.find("\"sections\"");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, R"("sections":5,)");
  ASSERT_TRUE(model::read_shelf_book_meta(text));  // the light view still reads
  write_text(fs::path(book) / "book.json", text);
  auto series = load_series_list(registry_);
  ASSERT_TRUE(series) << series.error();
  auto entries = index_project_world_entries(book, book, *series);
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(),
            "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
            "project.");
  const model::LibraryIndex index = load();
  EXPECT_EQ(index.unavailable_projects, std::vector<std::string>{book});
  EXPECT_TRUE(texts_of(index, "world-entry").empty());
}

TEST_F(Library, ABranchWorldIsNeverASeriesWorld) {
  // A series whose World is the World of a branch's working copy, or a World that carries a
  // broken branch identity, leaves its books unavailable.
  const std::string book = project("Member");
  const fs::path origin = make_project("Origin");
  write_text(origin / "world.json", kWorld);
  auto owners = resolve_branch_owners(origin.string(), registry_);
  ASSERT_TRUE(owners) << owners.error();
  auto storage = branch_storage_dir(owners->project_path, true);
  ASSERT_TRUE(storage) << storage.error();
  auto created = create_branch({owners->project_path, owners->world_file, *storage, "Other ending",
                                owners->book_sha256, owners->world_sha256, owners->series_id});
  ASSERT_TRUE(created) << created.error();
  fs::create_directories(root() / "marked");
  write_text(root() / "marked" / "world.json",
             R"({"id":"w2","name":"M","createdAt":"c","updatedAt":"u","experimentalBranch":{}})");
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {fs::path(created->project_path),
       "A branch World cannot become a shared canonical World through path repair, seeding or promotion. "
       "Review and accept its selected changes into canon instead."},
      {root() / "marked", "Invalid World branch identity: missing field `id`"},
  };
  for (const auto& [world_folder, text] : cases) {
    write_series(R"([{"id":"s","name":"S","worldPath":")" + world_folder.string() +
                 R"(","books":[{"projectPath":")" + book + R"(","position":1}]}])");
    auto series = load_series_list(registry_);
    ASSERT_TRUE(series) << series.error();
    auto entries = index_project_world_entries(book, book, *series);
    ASSERT_FALSE(entries) << world_folder;
    EXPECT_EQ(entries.error(), text);
    EXPECT_EQ(load().unavailable_projects, std::vector<std::string>{book});
    // The series' own check gives the same answer.
    auto refused = refuse_branch_world(world_folder / "world.json");
    ASSERT_FALSE(refused) << world_folder;
    EXPECT_EQ(refused.error(), text);
  }
  EXPECT_TRUE(refuse_branch_world(origin / "world.json"));
}

TEST_F(Library, WorldSaveMarksItsProjectsForACheck) {
  const std::string a = project("A");
  write_text(fs::path(a) / "world.json", kWorld);
  ASSERT_TRUE(put_library_entries(data_, registry_, a, {}));
  invalidate_index_for_world(data_, registry_, fs::path(a) / "world.json", "w1");
  model::LibraryIndex index = read_library_index(data_);
  EXPECT_TRUE(index.entries.empty());
  EXPECT_EQ(index.unavailable_projects, std::vector<std::string>{a});
  index = load();
  EXPECT_TRUE(index.unavailable_projects.empty());
  EXPECT_FALSE(index.entries.empty());
}

// Saving a series' shared World drops what every member derived from it; a member's own World
// keeps its entries.
TEST_F(Library, SavingASharedWorldMarksEveryMember) {
  const std::string early = project("Early"), late = project("Late");
  fs::create_directories(root() / "shared");
  write_text(root() / "shared" / "world.json", kWorld);
  write_text(
      fs::path(early) / "world.json",
      R"({"id":"own","name":"Own","createdAt":"c","updatedAt":"u","entities":[{"id":"x","kind":"place","name":"Home"}]})");
  write_series(R"([{"id":"s","name":"S","worldPath":")" + (root() / "shared").string() +
               R"(","books":[{"projectPath":")" + early + R"(","position":2},{"projectPath":")" + late +
               R"(","position":3}]}])");
  ASSERT_TRUE(put_library_entries(data_, registry_, early, {entry(early, "section", "own")}));
  load();
  // The World named through another spelling of its path.
  invalidate_index_for_world(data_, registry_, root() / "shared" / "." / "world.json", "w1");
  model::LibraryIndex index = read_library_index(data_);
  std::vector<std::string> left;
  for (const auto& e : index.entries) left.push_back(e.project_id + "|" + e.kind + "|" + e.text);
  EXPECT_EQ(left, (std::vector<std::string>{early + "|section|own", early + "|world-entry|Home"}));
  EXPECT_EQ(index.unavailable_projects, (std::vector<std::string>{early, late}));
  index = load();
  EXPECT_TRUE(index.unavailable_projects.empty());
  EXPECT_EQ(texts_of(index, "world-entry").size(), 6u);
}

// Every member of the sharing series is marked for a check, also one that has nothing from the
// World in the index yet.
TEST_F(Library, ASharedWorldSaveMarksEveryMemberEvenWithoutEntries) {
  const std::string early = project("Early"), late = project("Late"), later = project("Later");
  fs::create_directories(root() / "shared");
  write_text(root() / "shared" / "world.json", kWorld);
  const std::string members =
      R"({"projectPath":")" + early + R"(","position":1},{"projectPath":")" + late + R"(","position":2})";
  write_series(R"([{"id":"s","name":"S","worldPath":")" + (root() / "shared").string() + R"(","books":[)" +
               members + "]}]");
  ASSERT_FALSE(texts_of(load(), "world-entry").empty());
  // A third book joins after the index was built: it has no entries yet.
  write_series(R"([{"id":"s","name":"S","worldPath":")" + (root() / "shared").string() + R"(","books":[)" +
               members + R"(,{"projectPath":")" + later + R"(","position":3}]}])");
  invalidate_index_for_world(data_, registry_, root() / "shared" / "world.json", "w1");
  EXPECT_EQ(read_library_index(data_).unavailable_projects, (std::vector<std::string>{early, late, later}));
}

// The series a World save marks are those whose `worldPath` names the saved file component by
// component: the same folder written without its root is another path.
TEST_F(Library, AWorldSaveMarksTheSeriesWhosePathNamesItsFile) {
  const std::string shared = project("Shared"), rooted = project("Rooted"), unrooted = project("Unrooted");
  write_text(fs::path(shared) / "world.json", kWorld);
  write_series(R"([{"id":"a","name":"A","worldPath":")" + shared + R"(","books":[{"projectPath":")" + rooted +
               R"(","position":1}]},{"id":"b","name":"B","worldPath":")" + shared.substr(1) +
               R"(","books":[{"projectPath":")" + unrooted + R"(","position":1}]}])");
  load();
  // An entry derived from the same file named without its root is another World's.
  model::LibraryIndex index = read_library_index(data_);
  model::IndexEntry unrooted_entry = entry("elsewhere", "note", "kept");
  unrooted_entry.world_file = (fs::path(shared) / "world.json").string().substr(1);
  unrooted_entry.world_id = "other";
  index.entries.push_back(unrooted_entry);
  ASSERT_TRUE(write_library_index(data_, index));
  invalidate_index_for_world(data_, registry_, fs::path(shared) / "world.json", "w1");
  index = read_library_index(data_);
  EXPECT_EQ(index.unavailable_projects, (std::vector<std::string>{rooted, shared}));
  EXPECT_EQ(texts_of(index, "note"), std::vector<std::string>{"kept|One|-"});
}

// An entry whose World file is written with a "." folder part names the same file: a save drops
// it and lists its project, whichever spelling the save itself was given.
TEST_F(Library, AWorldSaveDropsEntriesNamingItsFileThroughADotPart) {
  const std::string shared = project("Shared");
  write_text(fs::path(shared) / "world.json", kWorld);
  for (const fs::path& saved : {fs::path(shared) / "world.json", fs::path(shared) / "." / "world.json"}) {
    SCOPED_TRACE(saved.string());
    model::LibraryIndex index;
    model::IndexEntry dotted = entry("elsewhere", "note", "dotted");
    dotted.world_file = (fs::path(shared) / "." / "world.json").string();
    dotted.world_id = "other";
    model::IndexEntry plain = entry("plain", "note", "plain");
    plain.world_file = (fs::path(shared) / "world.json").string();
    plain.world_id = "other";
    index.entries = {dotted, plain};
    ASSERT_TRUE(write_library_index(data_, index));
    invalidate_index_for_world(data_, registry_, saved, "w1");
    index = read_library_index(data_);
    EXPECT_TRUE(index.entries.empty());
    EXPECT_EQ(index.unavailable_projects, (std::vector<std::string>{shared, "elsewhere", "plain"}));
  }
}

// A project folder comes from the front end: its files are read only as regular files inside
// it, so a link to a file elsewhere or a pipe makes the project unavailable instead of being
// read or waited on.
TEST_F(Library, ProjectReadsStayInsideTheFolder) {
  fs::create_directories(root() / "outside");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  };
  std::vector<Case> cases = {
      {"manifest linked out",
       [&](const fs::path& p) {
         fs::rename(p / "manifest.json", root() / "outside" / "manifest.json");
         fs::create_symlink(root() / "outside" / "manifest.json", p / "manifest.json");
       }},
      {"World is a pipe",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo((p / "world.json").c_str(), 0600), 0); }},
      {"book file outside",
       [](const fs::path& p) {
         std::string manifest = read_text(p / "manifest.json");
         manifest.replace(manifest.find("\"book.json\""), 11, "\"../A.bookproj/book.json\"");
         write_text(p / "manifest.json", manifest);
       }},
  };
  // The book's view is the shelf's: the manifest's own checks hold here too.
  cases.push_back({"styles and book one file", [](const fs::path& p) {
                     std::string manifest = read_text(p / "manifest.json");
                     manifest.replace(manifest.find("\"styles.json\""), 13, "\"book.json\"");
                     write_text(p / "manifest.json", manifest);
                   }});
  project("A");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = project(c.name);
    c.plant(p);
    ASSERT_TRUE(put_library_entries(data_, registry_, p, {entry(p, "section", "kept")}));
    const model::LibraryIndex index = read_library_index(data_);
    EXPECT_NE(std::find(index.unavailable_projects.begin(), index.unavailable_projects.end(), p),
              index.unavailable_projects.end());
    EXPECT_TRUE(texts_of(index, "world-entry").empty());
  }
}

// An index the author keeps elsewhere behind a link reads through it.
TEST_F(Library, ALinkedIndexReadsThroughItsLink) {
  const std::string p = project("A");
  const fs::path elsewhere = root() / "elsewhere";
  ASSERT_TRUE(put_library_entries(elsewhere, registry_, p, {entry(p, "section", "harbour")}));
  fs::create_directories(data_);
  fs::create_symlink(elsewhere / kLibraryIndexFile, data_ / kLibraryIndexFile);
  EXPECT_EQ(texts_of(read_library_index(data_), "section"), std::vector<std::string>{"harbour|One|-"});
}

// An index an earlier release kept in the local data folder moves beside app_settings.json the
// first time the index is named, and is never replaced by an empty one.
TEST_F(Library, AnIndexInTheEarlierFolderMovesBesideTheSettings) {
  const fs::path config = root() / "config";
  const fs::path local = root() / "local";
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const char* old_local = std::getenv("XDG_DATA_HOME");
  const std::string kept_config = old_config ? old_config : "";
  const std::string kept_local = old_local ? old_local : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", local.c_str(), 1);
  const std::string p = project("A");
  ASSERT_TRUE(put_library_entries(local / "sorvel", registry_, p, {entry(p, "section", "harbour")}));
  auto folder = library_index_folder(platform::desktop_path_resolver());
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, config / "sorvel");
  EXPECT_FALSE(fs::exists(local / "sorvel" / kLibraryIndexFile));
  EXPECT_EQ(texts_of(read_library_index(*folder), "section"), std::vector<std::string>{"harbour|One|-"});
  // A second start finds the index in its place and leaves it alone.
  write_text(local / "sorvel" / kLibraryIndexFile, R"({"version":1,"entries":[]})");
  ASSERT_TRUE(library_index_folder(platform::desktop_path_resolver()));
  EXPECT_EQ(texts_of(read_library_index(*folder), "section"), std::vector<std::string>{"harbour|One|-"});
  // The data folder is the one the application's path resolver names.
  platform::PathResolver handed;
  handed.app_data_dir = [&]() -> Result<fs::path> { return root() / "handed"; };
  auto named = library_index_folder(handed);
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ(*named, root() / "handed");
  if (old_config)
    setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (old_local)
    setenv("XDG_DATA_HOME", kept_local.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(LibraryPaths, Equivalence) {
  EXPECT_TRUE(paths_equivalent("/a/b", "/a/b/"));
  EXPECT_TRUE(paths_equivalent("/a//b", "/a/b"));
  EXPECT_FALSE(paths_equivalent("/a/b", "/a/c"));
  EXPECT_FALSE(paths_equivalent("a/b", "/a/b"));
}

}  // namespace
}  // namespace sorvel::persistence
