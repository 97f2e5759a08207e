// The library index: its file, the front end's entries, the entries derived from Worlds, series
// membership and fact positions, and projects that cannot be checked. Reads of a project never
// follow a link out of it nor wait on a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include "json/text.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/library/library_index_file.hpp"
#include "src/persistence/library/library_index_operations.hpp"
#include "src/persistence/library/library_project_check.hpp"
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
}

// A World with an interrupted operation in its folder is not indexed until it has been reopened.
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

TEST_F(Library, ABranchWorldIsNeverASeriesWorld) {
  // A series whose World folder lies in a branch's folder (beside its branch.json), or whose
  // World carries a branch identity, leaves its books unavailable.
  const std::string book = project("Member");
  const fs::path branch_folder = root() / "branches" / "b1";
  fs::create_directories(branch_folder / "Working.bookproj");
  write_text(branch_folder / "branch.json", "{}");
  write_text(branch_folder / "Working.bookproj" / "world.json", kWorld);
  fs::create_directories(root() / "marked");
  write_text(root() / "marked" / "world.json",
             R"({"id":"w2","name":"M","createdAt":"c","updatedAt":"u","experimentalBranch":{}})");
  for (const fs::path& world_folder : {branch_folder / "Working.bookproj", root() / "marked"}) {
    write_series(R"([{"id":"s","name":"S","worldPath":")" + world_folder.string() +
                 R"(","books":[{"projectPath":")" + book + R"(","position":1}]}])");
    auto series = load_series_list(registry_);
    ASSERT_TRUE(series) << series.error();
    auto entries = index_project_world_entries(book, book, *series);
    ASSERT_FALSE(entries) << world_folder;
    EXPECT_EQ(
        entries.error(),
        "A branch World cannot become a shared canonical World through path repair, seeding or promotion. "
        "Review and accept its selected changes into canon instead.");
    EXPECT_EQ(load().unavailable_projects, std::vector<std::string>{book});
  }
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

// The series a World save marks are those whose `worldPath` names the saved file component by
// component: the same folder written without its root is another path.
TEST_F(Library, AWorldSaveMarksTheSeriesWhosePathNamesItsFile) {
  const std::string shared = project("Shared"), rooted = project("Rooted"), unrooted = project("Unrooted");
  write_text(fs::path(shared) / "world.json", kWorld);
  write_series(R"([{"id":"a","name":"A","worldPath":")" + shared + R"(","books":[{"projectPath":")" + rooted +
               R"(","position":1}]},{"id":"b","name":"B","worldPath":")" + shared.substr(1) +
               R"(","books":[{"projectPath":")" + unrooted + R"(","position":1}]}])");
  invalidate_index_for_world(data_, registry_, fs::path(shared) / "world.json", "w1");
  EXPECT_EQ(read_library_index(data_).unavailable_projects, (std::vector<std::string>{rooted, shared}));
}

// A project folder comes from the front end: its files are read only as regular files inside
// it, so a link to a file elsewhere or a pipe makes the project unavailable instead of being
// read or waited on.
TEST_F(Library, ProjectReadsStayInsideTheFolder) {
  fs::create_directories(root() / "outside");
  write_text(root() / "outside" / "world.json", kWorld);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  };
  const std::vector<Case> cases = {
      {"World linked out",
       [&](const fs::path& p) { fs::create_symlink(root() / "outside" / "world.json", p / "world.json"); }},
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

// Storage that does not answer: reads of one file wait in the file layer's hook until released.
struct Stalled {
  std::mutex mutex;
  std::condition_variable released;
  fs::path file;
};
Stalled& stalled() {
  static Stalled one;
  return one;
}
void wait_while_stalled(const fs::path& path) {
  std::unique_lock lock(stalled().mutex);
  stalled().released.wait(lock, [&] { return stalled().file != path; });
}

// A book on storage that does not answer costs its check's deadline: the put still stores the
// entries it was given and lists the book as unavailable, instead of waiting for the storage.
TEST_F(Library, ABookThatDoesNotAnswerIsListedUnavailable) {
  const std::string slow = project("Slow");
  {
    std::lock_guard lock(stalled().mutex);
    stalled().file = fs::path(slow) / "manifest.json";
  }
  set_read_hook(&wait_while_stalled);
  auto count = put_library_entries(data_, registry_, slow, {entry(slow, "section", "kept")});
  {
    std::lock_guard lock(stalled().mutex);
    stalled().file.clear();
  }
  stalled().released.notify_all();
  ASSERT_TRUE(count) << count.error();
  EXPECT_EQ(*count, 1u);
  EXPECT_EQ(read_library_index(data_).unavailable_projects, std::vector<std::string>{slow});
  // The worker that waited ends once storage answers; the next load finds the book whole.
  bool whole = false;
  for (int i = 0; i < 50 && !whole; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    whole = load().unavailable_projects.empty();
  }
  EXPECT_TRUE(whole);
  set_read_hook(nullptr);
}

TEST(LibraryPaths, Equivalence) {
  EXPECT_TRUE(paths_equivalent("/a/b", "/a/b/"));
  EXPECT_TRUE(paths_equivalent("/a//b", "/a/b"));
  EXPECT_FALSE(paths_equivalent("/a/b", "/a/c"));
  EXPECT_FALSE(paths_equivalent("a/b", "/a/b"));
}

}  // namespace
}  // namespace sorvel::persistence
