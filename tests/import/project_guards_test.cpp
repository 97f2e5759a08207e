// The guards command handlers run on project folders and project-relative names.
#include "src/commands/projects/project_guards.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

class ProjectGuards : public persistence::testing::TempFolderTest {};

TEST_F(ProjectGuards, ProjectChildPathsStayInsideWithoutAliases) {
  const fs::path project = root() / "Book.bookproj";
  fs::create_directories(project / "assets");
  std::ofstream(project / "book.json") << "{}";
  fs::create_directories(root() / "elsewhere");
  fs::create_directory_symlink(root() / "elsewhere", project / "linked");
  const std::string aliases = "' must stay inside its folder without aliases: ";
  struct Case {
    std::string name;
    ProjectChildKind kind;
    std::string answer;  // empty: the path under the project
  };
  const std::vector<Case> cases = {
      {"assets/cover.png", ProjectChildKind::File, ""},
      {"book.json", ProjectChildKind::File, ""},
      {"new-folder", ProjectChildKind::Folder, ""},
      {"assets", ProjectChildKind::File, "Invalid manifest: Project path 'assets' has the wrong file type"},
      {"book.json", ProjectChildKind::Folder, "Invalid manifest: Project path 'book.json' has the wrong file type"},
  };
  for (const auto& c : cases) {
    auto resolved = resolve_project_child_path(project, c.name, c.kind);
    if (c.answer.empty()) {
      ASSERT_TRUE(resolved) << c.name << ": " << resolved.error();
      EXPECT_EQ(*resolved, fs::canonical(project) / c.name);
    } else {
      EXPECT_EQ(resolved.error(), c.answer);
    }
  }
  for (const std::string name : {"../other/book.json", "assets//x.png", "./book.json", "assets\\x.png", "",
                                 "/etc/passwd", "linked/x.png"}) {
    auto resolved = resolve_project_child_path(project, name, ProjectChildKind::File);
    ASSERT_FALSE(resolved) << name;
    EXPECT_EQ(resolved.error().rfind("Invalid manifest: Project path '" + name + aliases, 0), 0u) << resolved.error();
  }
  EXPECT_EQ(resolve_project_child_path(root() / "missing", "x", ProjectChildKind::File).error().rfind("IO error: ", 0),
            0u);
}

}  // namespace
}  // namespace sorvel::commands
