/*
 * Checks which folders reveal_book_folder passes to the file manager and which folder is named as
 * the user's documents. The fixture replaces the application's file manager hook with one that
 * records paths, so an accepted call adds to the record and a refused one must leave it alone. A
 * folder with the book ending passes by its name, while another has to load as a project. The
 * documents tests change the environment of the process, so they put it back or run in a child.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell_fixture.hpp"
#include "src/commands/desktop/sync_arms.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

struct BookFolderTest : ShellTest {
  BookFolderTest() {
    // The process id keeps test programs running at the same time apart. Tests within one program
    // share the name, so what is left there is deleted first.
    root = fs::path(::testing::TempDir()) / ("book-folder-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    app.reveal_in_file_manager = [this](const fs::path& path) -> Result<void> {
      revealed.push_back(path);
      return {};
    };
  }
  ~BookFolderTest() override { fs::remove_all(root); }
  fs::path root;
  std::vector<fs::path> revealed;
};

TEST_F(BookFolderTest, RevealsABookFolderOnlyByAbsolutePath) {
  // The folder is empty, so success shows that the ending alone is enough, in capitals too.
  fs::create_directories(root / "Novel.BOOKPROJ");
  EXPECT_EQ(
      call("reveal_book_folder", R"({"projectPath":")" + (root / "Novel.BOOKPROJ").string() + "\"}").value(),
      "null");
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_EQ(revealed[0], root / "Novel.BOOKPROJ");
  // The folder's name is the same with a trailing separator: still no manifest is read.
  for (const std::string suffix : {"/", "/."}) {
    EXPECT_EQ(call("reveal_book_folder",
                   R"({"projectPath":")" + (root / "Novel.BOOKPROJ").string() + suffix + "\"}")
                  .value(),
              "null")
        << suffix;
  }
  ASSERT_EQ(revealed.size(), 3u);
  // Back to one entry, so the count at the end shows that none of the refusals below revealed
  // anything.
  revealed.resize(1);

  auto old_cwd = fs::current_path();
  // From here the relative path does name the existing folder, so it is refused for being relative
  // and not for being missing.
  fs::current_path(root);
  EXPECT_EQ(call("reveal_book_folder", R"({"projectPath":"Novel.BOOKPROJ"})").error(),
            "Project folder not found: Novel.BOOKPROJ");
  // The working directory belongs to the whole process, so it is restored before the next steps.
  fs::current_path(old_cwd);
  EXPECT_EQ(
      call("reveal_book_folder", R"({"projectPath":")" + (root / "gone.bookproj").string() + "\"}").error(),
      "Project folder not found: " + (root / "gone.bookproj").string());
  // The right ending on a regular file is not enough.
  std::ofstream(root / "file.bookproj") << "x";
  EXPECT_EQ(
      call("reveal_book_folder", R"({"projectPath":")" + (root / "file.bookproj").string() + "\"}").error(),
      "Project folder not found: " + (root / "file.bookproj").string());
  EXPECT_EQ(revealed.size(), 1u);
}

// A path holding NUL names no folder, even when the text before the NUL is a book folder.
TEST_F(BookFolderTest, APathHoldingNulIsNoFolder) {
  fs::create_directories(root / "Novel.bookproj");
  const std::string path = (root / "Novel.bookproj").string();
  // The JSON escape becomes a real NUL. Read as a C string the path would stop there and name the
  // existing folder. The message repeats the whole path, NUL included.
  EXPECT_EQ(call("reveal_book_folder", R"({"projectPath":")" + path + R"(\u0000x"})").error(),
            "Project folder not found: " + path + std::string(1, '\0') + "x");
  EXPECT_TRUE(revealed.empty());
}

TEST_F(BookFolderTest, AnyOtherFolderMustReadAsAProject) {
  // Without the recursive option only the files directly in the fixture folder are copied, and
  // those are enough to load. The new name lacks the book ending.
  fs::copy(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/book", root / "My Book");
  EXPECT_EQ(call("reveal_book_folder", R"({"projectPath":")" + (root / "My Book").string() + "\"}").value(),
            "null");
  ASSERT_EQ(revealed.size(), 1u);

  fs::create_directories(root / "Holiday photos");
  auto refused =
      call("reveal_book_folder", R"({"projectPath":")" + (root / "Holiday photos").string() + "\"}");
  ASSERT_FALSE(refused.ok());
  // The folder exists, so the refusal must give the reason it does not load rather than say it is
  // missing.
  EXPECT_EQ(refused.error().find("Project folder not found"), std::string::npos) << refused.error();
  EXPECT_EQ(revealed.size(), 1u);
}

TEST_F(BookFolderTest, DocumentsFolderFollowsTheUserDirs) {
  fs::create_directories(root / "config");
  std::ofstream(root / "config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"$HOME/Schriften\"\n";
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the pointer from getenv may no longer hold the old value once setenv has run.
  std::string saved_config = old_config ? old_config : "";
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  // $HOME in the file is replaced by the HOME set above. The folder itself was never created, so
  // it is named without having to exist.
  EXPECT_EQ(call("get_documents_dir").value(), "\"" + (root / "Schriften").string() + "\"");
  fs::remove(root / "config/user-dirs.dirs");
  EXPECT_EQ(commands::documents_folder().value(), root);  // no Documents folder configured: home
  ::setenv("HOME", old_home.c_str(), 1);
  // A variable that was not set is removed again, since an empty value is not the same as none.
  if (old_config)
    ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

// The Documents folder is asked for before the home folder: a user without one still gets the
// absolute folder their user-dirs file names, and only with neither is there no answer. The user
// id is changed in a child.
TEST_F(BookFolderTest, DocumentsFolderBeforeTheHomeFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking a user id without a home needs the superuser";
  // In this style the child starts the test program anew and runs this test from its beginning, so
  // it builds its own folder under its own process id.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::create_directories(root / "config");
  std::ofstream(root / "config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n";
  // The folders are opened to other users before setuid, because afterwards the child may no
  // longer change them. Exit code 3 means the user id could not be taken, 1 that one of the two
  // answers was wrong. The second call has neither HOME nor a config folder to go by.
  EXPECT_EXIT(
      {
        ::unsetenv("HOME");
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        fs::permissions(root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(root / "config", fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        if (::setuid(54321) != 0) std::_Exit(3);
        const bool named = call("get_documents_dir").value() == "\"/srv/papers\"";
        ::unsetenv("XDG_CONFIG_HOME");
        const bool none = call("get_documents_dir").error() == "Could not determine documents directory";
        std::_Exit(named && none ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sorvel::app::testing
