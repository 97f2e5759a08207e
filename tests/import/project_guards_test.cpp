// The guards command handlers run on project folders and project-relative names.
#include "src/commands/projects/project_guards.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "src/persistence/projects/project_paths.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

// The empty class gives these tests their own suite name, while root() comes from the base class.
class ProjectGuards : public persistence::testing::TempFolderTest {};

// Any existing entry passes, a plain file too, with the path kept exactly as given.
TEST_F(ProjectGuards, AProjectPathOnlyHasToExist) {
  fs::create_directories(root() / "Book");
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // guards look for it.
  std::ofstream(root() / "notes.txt") << "x";
  // The target "gone" is never created. The link itself is there, but following it finds nothing,
  // so it has to count as missing.
  fs::create_symlink(root() / "gone", root() / "broken");
  for (const auto& path : {root() / "Book", root() / "notes.txt"}) {
    EXPECT_EQ(*require_project_folder(path.string()), path);
    EXPECT_TRUE(require_existing_project_dir(path.string()));
  }
  // "Book  " with two trailing spaces must fail although "Book" exists: the guards look for the
  // name as given and don't trim it.
  for (const std::string& path : {(root() / "missing").string(), (root() / "Book  ").string(), (root() / "broken").string()}) {
    // The two guards word the same failure differently: one repeats the path, the other has a
    // fixed sentence.
    EXPECT_EQ(require_project_folder(path).error(), "Project folder not found: " + path);
    EXPECT_EQ(require_existing_project_dir(path).error(), "The project folder is missing.");
  }
}

TEST_F(ProjectGuards, ProjectChildPathsStayInsideWithoutAliases) {
  const fs::path project = root() / "Book.bookproj";
  fs::create_directories(project / "assets");
  std::ofstream(project / "book.json") << "{}";
  fs::create_directories(root() / "elsewhere");
  // The link sits inside the project but leads out of it, so a check of the spelling alone would
  // let "linked/x.png" through.
  fs::create_directory_symlink(root() / "elsewhere", project / "linked");
  const std::string aliases = "' must stay inside its folder without aliases: ";
  struct Case {
    std::string name;
    persistence::ChildKind kind;
    std::string answer;  // empty: the path under the project
  };
  // "assets/cover.png" and "new-folder" don't exist yet and still pass. The kind matters once
  // something is there: "assets" is a folder, so asking for a file fails.
  const std::vector<Case> cases = {
      {"assets/cover.png", persistence::ChildKind::File, ""},
      {"book.json", persistence::ChildKind::File, ""},
      {"new-folder", persistence::ChildKind::Folder, ""},
      {"assets", persistence::ChildKind::File, "Invalid manifest: Project path 'assets' has the wrong file type"},
      {"book.json", persistence::ChildKind::Folder, "Invalid manifest: Project path 'book.json' has the wrong file type"},
  };
  for (const auto& c : cases) {
    auto resolved = persistence::resolve_project_child_path(project, c.name, c.kind);
    if (c.answer.empty()) {
      ASSERT_TRUE(resolved.ok()) << c.name << ": " << resolved.error_text();
      // The answer is built on the canonical project folder. Comparing with the plain path would
      // fail wherever the temporary folder is itself reached through a link.
      EXPECT_EQ(*resolved, fs::canonical(project) / c.name);
    } else {
      EXPECT_EQ(resolved.error_text(), c.answer);
    }
  }
  const std::string invalid = "Invalid transaction path", link = "Transaction paths cannot contain symlinks";
  // "./book.json" would reach an existing file and is refused all the same, so that one file has
  // one accepted name.
  for (const auto& [name, reason] :
       std::vector<std::pair<std::string, std::string>>{{"../other/book.json", invalid},
                                                        {"assets//x.png", invalid},
                                                        {"./book.json", invalid},
                                                        {"assets\\x.png", invalid},
                                                        {"", invalid},
                                                        {"/etc/passwd", invalid},
                                                        {"linked/x.png", link}}) {
    auto resolved = persistence::resolve_project_child_path(project, name, persistence::ChildKind::File);
    ASSERT_FALSE(resolved.ok()) << name;
    EXPECT_EQ(resolved.error_text(), "Invalid manifest: Project path '" + name + aliases + reason);
  }
  // A NUL in the name is a segment that cannot be looked at: the aliases sentence with the system's
  // refusal, and only once the project folder itself was found.
  const std::string nul_name("covers/a\0b.png", 14);
  // The length 14 is spelled out because a plain C string would end at the NUL: 7 for "covers/", 1
  // for "a", 1 for the NUL, 5 for "b.png". The message repeats the name with its raw byte, then
  // shows it in the full path as a backslash and a zero.
  EXPECT_EQ(persistence::resolve_project_child_path(project, nul_name, persistence::ChildKind::File).error_text(),
            "Invalid manifest: Project path '" + nul_name + aliases + "The path “" +
                (fs::canonical(project) / "covers/a\\0b.png").string() +
                "” holds a NUL byte, which no file or folder name may contain.");
  EXPECT_EQ(persistence::resolve_project_child_path(root() / "missing", nul_name, persistence::ChildKind::File)
                .error_text(),
            "IO error: No such file or directory (os error 2)");
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix and leaves the system's wording open.
  EXPECT_EQ(persistence::resolve_project_child_path(root() / "missing", "x", persistence::ChildKind::File)
                .error_text()
                .rfind("IO error: ", 0),
            0u);
}

}  // namespace
}  // namespace sorvel::commands
