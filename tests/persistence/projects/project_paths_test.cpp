/*
 * Runs child path resolving, asset import and asset deletion against a real project folder on
 * disk, with links, missing entries and entries of the wrong type put in their way. Each test
 * starts from the same small project beside a folder named "outside". Refusals are checked by
 * error text or kind, and for assets also by what is left on disk afterwards.
 */
#include "src/persistence/projects/project_paths.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::write_text;

// The project has no manifest.json and its book is just "{}", so the functions under test must
// work from the folder layout alone.
class ProjectPaths : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    project_ = root() / "Book.bookproj";
    fs::create_directories(project_ / "assets");
    write_text(project_ / "book.json", "{}");
    // A sibling of the project, so a link to it from inside leads out of the project.
    fs::create_directory(root() / "outside");
  }
  // Resolved paths are compared with paths built from this one, which holds only while root() is
  // itself free of links.
  fs::path project_;
};

TEST_F(ProjectPaths, ChildPathsStayInsideWithoutAliases) {
  fs::create_directory_symlink(root() / "outside", project_ / "linked");
  fs::create_symlink(project_ / "book.json", project_ / "book-link.json");
  EXPECT_EQ(*resolve_project_child_path(project_, "book.json", ChildKind::File), project_ / "book.json");
  // A name with nothing behind it still resolves; the wrong-type refusal needs an entry that
  // exists.
  EXPECT_EQ(*resolve_project_child_path(project_, "exports", ChildKind::Folder),
            project_ / "exports");  // missing
  EXPECT_EQ(*resolve_project_child_path(project_, "assets", ChildKind::Folder), project_ / "assets");
  // The project folder itself may be reached through a link: it is made canonical first.
  fs::create_directory_symlink(project_, root() / "shortcut");
  EXPECT_EQ(*resolve_project_child_path(root() / "shortcut", "book.json", ChildKind::File),
            project_ / "book.json");

  // The rows fall into three groups: names refused for their form ("..", absolute), names that
  // pass through a link, and existing entries of the other kind. "book-link.json" points at a file
  // inside the project and is refused all the same: the rule bars links as such, not just those
  // that lead outside.
  struct Case {
    std::string name;
    ChildKind kind;
    std::string text;
  } cases[] = {
      {"../outside/x.json", ChildKind::File,
       "Invalid manifest: Project path '../outside/x.json' must stay inside its folder without aliases: "
       "Invalid "
       "transaction path"},
      {"/etc/passwd", ChildKind::File,
       "Invalid manifest: Project path '/etc/passwd' must stay inside its folder without aliases: Invalid "
       "transaction path"},
      {"linked/x.json", ChildKind::File,
       "Invalid manifest: Project path 'linked/x.json' must stay inside its folder without aliases: "
       "Transaction "
       "paths cannot contain symlinks"},
      {"book-link.json", ChildKind::File,
       "Invalid manifest: Project path 'book-link.json' must stay inside its folder without aliases: "
       "Transaction "
       "paths cannot contain symlinks"},
      {"assets", ChildKind::File, "Invalid manifest: Project path 'assets' has the wrong file type"},
      {"book.json", ChildKind::Folder, "Invalid manifest: Project path 'book.json' has the wrong file type"},
  };
  for (const auto& c : cases) {
    auto resolved = resolve_project_child_path(project_, c.name, c.kind);
    // The placeholder makes a path that resolves by mistake fail the comparison, without asking a
    // success for its error text.
    EXPECT_EQ(resolved.ok() ? "(resolved)" : resolved.error_text(), c.text);
  }
  // The project folder has to be made canonical before the child is looked at, so a missing one is
  // reported as an IO error and not as a bad manifest path.
  EXPECT_EQ(resolve_project_child_path(root() / "missing", "book.json", ChildKind::File).error_text(),
            "IO error: No such file or directory (os error 2)");
}

TEST_F(ProjectPaths, AssetsAreImportedUnderFreshNamesAndDeleted) {
  write_text(root() / "outside" / "cover.png", "png bytes");
  auto stored = import_project_asset(project_, root() / "outside" / "cover.png");
  ASSERT_TRUE(stored) << stored.error_text();
  // The result is a bare file name, not a path: eight hex digits, "_" and the source's own name,
  // as in "0a1b2c3d_cover.png". Deletion takes the same bare name.
  EXPECT_TRUE(std::regex_match(*stored, std::regex("[0-9a-f]{8}_cover\\.png"))) << *stored;
  EXPECT_EQ(testing::read_text(project_ / "assets" / *stored), "png bytes");

  ASSERT_TRUE(delete_project_asset(project_, *stored));
  EXPECT_TRUE(folder_names(project_ / "assets").empty());
  // Deleting twice is an error, not a silent success.
  EXPECT_EQ(delete_project_asset(project_, *stored).error_text(),
            "Project not found: Asset not found: " + *stored);
  // A link whose file has gone names no asset: it is not found, and stays.
  fs::create_symlink(root() / "outside" / "gone.png", project_ / "assets" / "dangling.png");
  EXPECT_EQ(delete_project_asset(project_, "dangling.png").error_text(),
            "Project not found: Asset not found: dangling.png");
  EXPECT_TRUE(fs::is_symlink(project_ / "assets" / "dangling.png"));
  // Both links are removed by hand, since the check at the end of this test expects an empty
  // assets folder.
  fs::remove(project_ / "assets" / "dangling.png");
  // The relative target is looked up beside the link, so the link points to itself and can never
  // be followed to a file. That too counts as not found, not as an IO error.
  fs::create_symlink("loop.png", project_ / "assets" / "loop.png");
  EXPECT_EQ(delete_project_asset(project_, "loop.png").error_text(),
            "Project not found: Asset not found: loop.png");
  fs::remove(project_ / "assets" / "loop.png");

  // An entry of this name in the project marks an unfinished manuscript import and blocks new
  // assets; the empty folder afterwards shows that nothing was copied before the refusal.
  fs::create_directory(project_ / ".manuscript-import-transaction");
  EXPECT_EQ(
      import_project_asset(project_, root() / "outside" / "cover.png").error_text(),
      "Invalid manifest: Reopen this book to finish its pending manuscript image recovery before editing.");
  EXPECT_TRUE(folder_names(project_ / "assets").empty());
}

// A missing assets folder is made; an entry of that name that cannot be a folder is a
// file-system failure (the Io kind), not a manifest problem.
TEST_F(ProjectPaths, ImportMakesTheAssetsFolderOrFailsAsIo) {
  write_text(root() / "outside" / "cover.png", "png bytes");
  fs::remove_all(project_ / "assets");
  auto stored = import_project_asset(project_, root() / "outside" / "cover.png");
  ASSERT_TRUE(stored) << stored.error_text();
  EXPECT_EQ(testing::read_text(project_ / "assets" / *stored), "png bytes");

  fs::remove_all(project_ / "assets");
  // A plain file now holds the name, so the folder can be neither found nor made.
  testing::write_text(project_ / "assets", "not a folder");
  auto refused = import_project_asset(project_, root() / "outside" / "cover.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ProjectErrorKind::Io) << refused.error_text();
  // The file in the way must survive: a failed import may not replace it with a folder.
  EXPECT_EQ(testing::read_text(project_ / "assets"), "not a folder");
}

}  // namespace
}  // namespace sorvel::persistence
