/*
 * Checks how a project's title turns into a folder name and how a title is picked whose folder is
 * still free. The first tests work on strings alone; the later ones put real entries into a
 * temporary folder and ask again. Titles keep their spaces while folders use hyphens, so the
 * answer "Novel 2" stands for the entry "Novel-2.bookproj".
 */
#include "src/persistence/projects/project_names.hpp"

#include <gtest/gtest.h>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

TEST(ProjectFolderName, Cases) {
  // A reserved Windows device name gets "_" at its end in any letter case; COM10 passes because
  // only one-digit ports are reserved.
  struct Case {
    std::string name;
    std::string folder;
  } cases[] = {
      {" My Book ", "My-Book"},
      {"???", "Untitled"},
      {"-_-", "Untitled"},
      {"", "Untitled"},
      {"Nul", "Nul_"},
      {"con", "con_"},
      {"LPT9", "LPT9_"},
      {"COM10", "COM10"},
      {"Caf\u00e9", "Cafe_"},   // composed é decomposes; its mark becomes "_"
      {"Cafe\u0301", "Cafe_"},  // already decomposed: the same folder
      {"\u00c9va", "E_va"},
      {"Story: Part", "Story_-Part"},
      {"a/b\\c", "a_b_c"},
      {"\u0391\u03b8\u03ae\u03bd\u03b1 \u0662\u0660", "\u0391\u03b8\u03b7_\u03bd\u03b1-\u0662\u0660"},
      {"tab\there", "tab_here"},
      {"\xF0\x9F\x93\x96 Book", "_-Book"},  // an emoji is neither letter nor digit
  };
  for (const auto& c : cases) EXPECT_EQ(project_folder_name(c.name), c.folder) << c.name;
}

TEST(ProjectFolderName, CutsToOneHundredTwentyCharacters) {
  EXPECT_EQ(project_folder_name(std::string(200, 'a')), std::string(120, 'a'));
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\u00e9";  // each becomes two characters
  // 100 accented letters decompose to 200 characters, and the cut at 120 leaves 60 pairs of "e_".
  const std::string folder = project_folder_name(accented);
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += "e_";
  EXPECT_EQ(folder, expected);
}

class FreeProjectName : public testing::TempFolderTest {
 protected:
  void take(const std::string& folder) { fs::create_directory(root() / (folder + ".bookproj")); }
};

TEST_F(FreeProjectName, NumbersUntilTheFolderIsFree) {
  EXPECT_EQ(free_project_name(root(), "Novel"), "Novel");
  take("Novel");
  EXPECT_EQ(free_project_name(root(), "Novel"), "Novel 2");
  for (int n = 2; n <= 5; ++n) take("Novel-" + std::to_string(n));
  EXPECT_EQ(free_project_name(root(), "Novel"), "Novel 6");
  for (int n = 6; n <= 99; ++n) take("Novel-" + std::to_string(n));
  // With 2 to 99 all taken the search gives up and returns the plain title, although its folder
  // exists.
  EXPECT_EQ(free_project_name(root(), "Novel"), "Novel");
}

TEST_F(FreeProjectName, FilesCountAsTakenAndExistingNumbersAreNotCountedOn) {
  testing::write_text(root() / "Draft.bookproj", "a file, not a folder");
  EXPECT_TRUE(project_folder_taken(root(), "Draft"));
  EXPECT_EQ(free_project_name(root(), "Draft"), "Draft 2");
  take("Draft-3");
  // The number goes after the whole title: "Draft 3" gives "Draft 3 2", not "Draft 4".
  EXPECT_EQ(free_project_name(root(), "Draft 3"), "Draft 3 2");
  EXPECT_FALSE(project_folder_taken(root() / "missing", "Draft"));
}

}  // namespace
}  // namespace sorvel::persistence
