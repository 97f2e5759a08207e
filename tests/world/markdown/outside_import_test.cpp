// Hostile vault folders refused by the vault reader before anything is read into a World, and a
// folder entry gone between the listing and its own look.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"
#include "src/persistence/world/markdown/vault/vault_import.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

struct HostileFolder {
  const char* name;
  void (*build)(const fs::path& vault);
  const char* refusal;
};

TEST_F(WorldCommandTest, HostileVaultsAreRefused) {
  const HostileFolder cases[] = {
      {"link out", [](const fs::path& v) { fs::create_symlink("/etc/passwd", v / "passwd.md"); },
       "Obsidian vault cannot contain symbolic links outside excluded hidden folders."},
      {"folder link", [](const fs::path& v) { fs::create_directory_symlink("/usr", v / "usr"); },
       "Obsidian vault cannot contain symbolic links outside excluded hidden folders."},
      {"1,001 files",
       [](const fs::path& v) {
         for (int i = 0; i < 1'001; ++i) write_text(v / ("n" + std::to_string(i) + ".md"), "x");
       },
       "Obsidian vault exceeds 1,000 file and folder entries."},
      {"33 levels",
       [](const fs::path& v) {
         fs::path deep = v;
         for (int i = 0; i < 33; ++i) deep /= "d";
         fs::create_directories(deep);
       },
       "Obsidian vault exceeds 32 folder levels."},
      {"pipe", [](const fs::path& v) { ASSERT_EQ(mkfifo((v / "pipe.md").c_str(), 0600), 0); },
       "Obsidian vault can contain only regular files and folders."},
      {"control character", [](const fs::path& v) { write_text(v / "a\x01.md", "x"); },
       "Obsidian vault contains an unsupported filename."},
      {"not Unicode", [](const fs::path& v) { write_text(v / "\xff.md", "x"); },
       "Obsidian vault filenames must be Unicode."},
  };
  for (const auto& hostile : cases) {
    const fs::path vault = root() / (std::string("hostile-") + std::to_string(&hostile - cases));
    fs::create_directories(vault);
    write_text(vault / "Note.md", "# Note\n");
    hostile.build(vault);
    auto read = persistence::read_obsidian_vault(vault);
    EXPECT_EQ(read ? std::string() : read.error(), hostile.refusal) << hostile.name;
  }
}

// The chosen folder is read as the author named it, through a link too; a folder that is not
// there, or is a file, answers the system's own words rather than an empty vault.
TEST_F(WorldCommandTest, TheChosenFolderIsReachedThroughALinkAndAMissingOneAnswersTheSystemsText) {
  const fs::path vault = root() / "Real";
  fs::create_directories(vault);
  write_text(vault / "Note.md", "# Note\n");
  fs::create_directory_symlink(vault, root() / "Linked");
  auto linked = persistence::read_obsidian_vault(root() / "Linked");
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_EQ(linked->report.notes, std::vector<std::string>{"Note.md"});

  const std::pair<fs::path, int> refused[] = {{root() / "Gone", ENOENT}, {vault / "Note.md", ENOTDIR}};
  for (const auto& [path, error] : refused) {
    auto read = persistence::read_obsidian_vault(path);
    EXPECT_EQ(read ? std::string() : read.error(), persistence::os_error_text(error)) << path;
  }
}

// An entry listed but gone when its own metadata is read answers the system's words for a
// missing file. The process's own descriptor table shows one deterministically: listing it opens
// a descriptor that is listed and closed again before the entries are looked at.
TEST(ImportSourceFolder, AnEntryGoneAfterTheListingAnswersTheSystemsText) {
  auto listing = persistence::read_import_source_folder("/proc/self/fdinfo",
                                                        persistence::markdown_folder_source_profile());
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error(), persistence::os_error_text(ENOENT));
}

}  // namespace
}  // namespace sorvel::commands::testing
