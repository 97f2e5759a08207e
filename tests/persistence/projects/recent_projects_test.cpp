// The recent-projects list.
#include "src/persistence/settings/recent_projects.hpp"

#include <gtest/gtest.h>

#include "src/persistence/files/path_checks.hpp"
#include "tests/persistence/temp_folder.hpp"
#include "tests/support/compiled_locale.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Runs the recent-projects operations against a real list file in a folder under the test's
// temporary root, then checks both the parsed entries and the raw text on disk. The fixture tests
// share only folder_, so a list builds up within one test through successive updates. The plain
// TEST cases work in memory, on the rule for dropping superseded entries and on the path
// comparison.
class RecentProjects : public testing::TempFolderTest {
 protected:
  model::ProjectManifest manifest(const std::string& id, const std::string& name) {
    model::ProjectManifest m;
    m.project_id = id;
    m.name = name;
    return m;
  }
  // Reads the list back from disk on each call, so it shows what was stored, in order. The result
  // is dereferenced unchecked, so call it only where the list is readable.
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    auto list = read_recent_projects(folder_);
    for (const auto& entry : *list) out.push_back(entry.path);
    return out;
  }
  void SetUp() override {
    TempFolderTest::SetUp();
    // Only the path is built here. Tests that write the list file by hand must create the folder
    // first, while update_recent_projects is expected to work without that.
    folder_ = root() / "config" / "sorvel";
  }
  fs::path folder_;
};

TEST_F(RecentProjects, UpdatesPutTheProjectFirst) {
  EXPECT_TRUE(read_recent_projects(folder_)->empty());
  ASSERT_TRUE(update_recent_projects(folder_, "/books/A.bookproj", manifest("a", "A"), kRecentProjectsLimit));
  ASSERT_TRUE(update_recent_projects(folder_, "/books/B.bookproj", manifest("b", "B"), kRecentProjectsLimit));
  // The doubled and trailing slashes still name the first project's folder, so its entry is
  // replaced and moved to the front, and the newest spelling of the path is the one stored.
  ASSERT_TRUE(update_recent_projects(folder_, "/books//A.bookproj/", manifest("a", "A renamed"),
                                     kRecentProjectsLimit));
  auto list = read_recent_projects(folder_);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].path, "/books//A.bookproj/");
  EXPECT_EQ((*list)[0].name, "A renamed");
  // A folder that differs in letter case is another folder; a copy with the same id stays too.
  ASSERT_TRUE(update_recent_projects(folder_, "/books/a.bookproj", manifest("a", "A"), kRecentProjectsLimit));
  EXPECT_EQ(paths().size(), 3u);
  // A rename: the old folder's entry of the same project goes.
  ASSERT_TRUE(update_recent_projects(folder_, "/books/New.bookproj", manifest("b", "B"), kRecentProjectsLimit,
                                     fs::path("/books/B.bookproj")));
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"/books/New.bookproj", "/books/a.bookproj", "/books//A.bookproj/"}));
  // Pins the layout on disk: two-space indentation, projectId before name, newest entry first.
  EXPECT_NE(read_text(folder_ / kRecentProjectsFile)
                .find("[\n  {\n    \"projectId\": \"b\",\n    \"name\": \"B\","),
            std::string::npos);
}

// Another project at the current folder goes; at the previous folder only the same project goes.
TEST(RecentEntries, SupersededEntriesAreDroppedInPlace) {
  // Traced for the first call below: entry 0 is at the current folder despite its drive case,
  // backslashes and trailing slash, so it goes even with another id. Entry 3 goes because both the
  // previous folder and the id match. Entry 1 has the wrong id, entry 2 is at a third folder and
  // entry 4 differs in letter case, so they stay.
  const std::vector<RecentProject> stored = {{"other", "O", "C:\\books\\Now\\", ""},
                                             {"other", "O", "/books/Before", ""},
                                             {"same", "S", "/books/Third", ""},
                                             {"same", "S", "/books/./Before", ""},
                                             {"same", "S", "/Books/Before", ""}};
  std::vector<RecentProject> list = stored;
  drop_superseded_recent_entries(list, "c:/books/Now", "same", std::string_view("/books/Before"));
  std::vector<std::string> kept;
  for (const auto& entry : list) kept.push_back(entry.path);
  EXPECT_EQ(kept, (std::vector<std::string>{"/books/Before", "/books/Third", "/Books/Before"}));
  list = stored;
  drop_superseded_recent_entries(list, "/books/Before", "same", std::nullopt);
  EXPECT_EQ(list.size(), 3u);  // both entries at the current folder, whoever they belong to
}

TEST_F(RecentProjects, ListIsCutToTheLimit) {
  // Projects 0 to 100 make one more than the list holds, so the oldest, /p/0, falls off the end.
  for (int i = 0; i < 101; ++i) {
    ASSERT_TRUE(update_recent_projects(folder_, "/p/" + std::to_string(i), manifest(std::to_string(i), "n"),
                                       kRecentProjectsLimit));
  }
  auto list = paths();
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list.front(), "/p/100");
  EXPECT_EQ(list.back(), "/p/1");
}

TEST_F(RecentProjects, ForgettingAndRemovingCompareTextsExactly) {
  ASSERT_TRUE(update_recent_projects(folder_, "/b/X.bookproj", manifest("x", "X"), kRecentProjectsLimit));
  const auto before = read_text(folder_ / kRecentProjectsFile);
  // An update would treat this spelling as the same folder; forgetting does not. The false result
  // means nothing matched, and the file must stay byte for byte as it was.
  EXPECT_FALSE(*forget_recent_entry(folder_, "/b//X.bookproj", "x"));
  EXPECT_EQ(read_text(folder_ / kRecentProjectsFile), before);
  EXPECT_TRUE(*forget_recent_entry(folder_, "/b/X.bookproj", "x"));
  EXPECT_TRUE(paths().empty());

  const fs::path fresh = root() / "fresh";
  fs::create_directory(fresh);
  // With no list file yet, removal still succeeds and writes an empty array, but the folder itself
  // must exist: the absent one below gives an error.
  ASSERT_TRUE(remove_recent_entries(fresh, "x", "/b/X.bookproj"));
  EXPECT_EQ(read_text(fresh / kRecentProjectsFile), "[]");
  EXPECT_EQ(remove_recent_entries(root() / "absent", "x", "/b").error_text(),
            "IO error: No such file or directory (os error 2)");
}

TEST_F(RecentProjects, ADamagedListFailsEveryOperationAndIsKept) {
  fs::create_directories(folder_);
  // The entry lacks lastOpenedAt, which is enough to make the whole list unreadable.
  const std::string damaged = R"([{"projectId":"a","name":"A","path":"/a"}])";
  write_text(folder_ / kRecentProjectsFile, damaged);
  EXPECT_EQ(read_recent_projects(folder_).error().kind, ProjectErrorKind::Json);
  EXPECT_EQ(update_recent_projects(folder_, "/b", manifest("b", "B"), 100).error().kind,
            ProjectErrorKind::Json);
  EXPECT_EQ(forget_recent_entry(folder_, "/a", "a").error().kind, ProjectErrorKind::Json);
  EXPECT_EQ(remove_recent_entries(folder_, "a", "/a").error().kind, ProjectErrorKind::Json);
  // A failed update, forget or removal must not replace the damaged text with a fresh list.
  EXPECT_EQ(read_text(folder_ / kRecentProjectsFile), damaged);
  write_text(folder_ / kRecentProjectsFile, R"({"projectId":"a"})");
  EXPECT_EQ(read_recent_projects(folder_).error().kind, ProjectErrorKind::Json);
  // An entry may also be an array of its values in field order, and an unknown key such as x is
  // ignored.
  write_text(folder_ / kRecentProjectsFile,
             R"([["a","A","/a","t"],{"projectId":"b","name":"B","path":"/b","lastOpenedAt":"t","x":1}])");
  EXPECT_EQ(read_recent_projects(folder_)->size(), 2u);
}

// The list is read whole whatever its size: a long one (here 9 MB of names) is still the list,
// and the next update keeps its entries.
TEST_F(RecentProjects, ALargeListIsReadWhole) {
  fs::create_directories(folder_);
  const std::string long_name(9u << 20, 'n');
  write_text(folder_ / kRecentProjectsFile,
             R"([{"projectId":"a","name":")" + long_name + R"(","path":"/a","lastOpenedAt":"t"}])");
  auto list = read_recent_projects(folder_);
  ASSERT_TRUE(list) << list.error_text().substr(0, 200);
  ASSERT_EQ(list->size(), 1u);
  // Comparing lengths keeps a failure from printing megabytes of text.
  EXPECT_EQ((*list)[0].name.size(), long_name.size());
  ASSERT_TRUE(update_recent_projects(folder_, "/b", manifest("b", "B"), 100));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/b", "/a"}));
}

// Repeated slashes, inner "." parts and a trailing slash are ignored, but ".." is not resolved, a
// leading "./" counts, and letter case matters outside the drive letter.
TEST(RecentPathComparison, Cases) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\Books\\A.bookproj", "c:/Books/A.bookproj/", true},
      {"/books//a/./b", "/books/a/b", true},
      {"/books/A", "/books/a", false},
      {"/books/../a", "/a", false},
      {"books/a", "/books/a", false},
      {"./a", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_path_by_components(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// The window runs in the user's locale; a Turkish one must not change how a drive letter
// compares.
TEST(RecentPathComparison, DriveLettersCompareWithoutCaseUnderATurkishLocale) {
  const test_support::CompiledLocale turkish("tr_TR");
  // Without the locale in place the checks below would prove nothing, so the test stops here.
  ASSERT_EQ(turkish.error(), "");
  EXPECT_TRUE(same_path_by_components("I:\\Books\\A", "i:/Books/A"));
  EXPECT_FALSE(same_path_by_components("I:/Books/A", "J:/Books/A"));
}

}  // namespace
}  // namespace sorvel::persistence
