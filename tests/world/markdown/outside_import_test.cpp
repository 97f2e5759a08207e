// Worlds built elsewhere brought in through the World's reviewed note import: an Obsidian vault
// made from Markdown documentation that Debian packages ship, with front matter, wiki links,
// aliases, pictures and nested folders; and hostile folders refused before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"
#include "tests/world/markdown/outside_import_fixture.hpp"
#include "tests/world/markdown/shipped_documentation.hpp"

namespace sorvel::commands::testing {
namespace {

TEST_F(OutsideImportTest, AVaultOfShippedDocumentationComesInWithLinksAliasesAndPicturesAndUndoes) {
  const fs::path vault = root() / "vault";
  write_shipped_vault(vault);
  const fs::path world_file = world();

  auto [plan, saved] = import_and_undo(world_file, vault, "obsidian");
  ASSERT_EQ(plan["rows"].size(), 4u);
  for (const auto& row : plan["rows"].as_array()) EXPECT_EQ(row["action"].as_string(), "add");
  const json::Value& report = plan["obsidian"];
  EXPECT_EQ(report["notes"].as_uint(), 4u);
  EXPECT_EQ(report["pictures"].as_uint(), 2u);
  EXPECT_EQ(json::write_compact(report["excluded"]), R"([".obsidian"])");
  // The shipped READMEs link files the vault lacks; those stay text and are listed with Nowhere.
  std::set<std::string> unfound;
  for (const auto& link : report["unresolvedLinks"].as_array())
    unfound.insert(link["note"].as_string() + " -> " + link["target"].as_string());
  EXPECT_TRUE(unfound.contains("Tools/Git.md -> Nowhere")) << json::write_pretty(report);
  for (const char* known : {"WebP", "Compiler Cache", "GTK", "Stupid Content Tracker", "cache diagram.png"})
    for (const auto& link : unfound) EXPECT_FALSE(link.ends_with(std::string(" -> ") + known)) << link;

  // Entries by the note they came from (a note is named by its first heading, as the README's).
  std::map<std::string, std::string> id_of;
  for (const auto& row : plan["rows"].as_array())
    id_of[row["path"].as_string()] = row["targetId"].as_string();
  std::map<std::string, json::Value> by_name;
  for (const auto& entity : saved["entities"].as_array())
    for (const auto& [path, id] : id_of)
      if (entity["id"].as_string() == id)
        by_name[path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 4)] = entity;
  ASSERT_EQ(by_name.size(), 4u) << json::write_pretty(saved);
  const std::string cache_id = by_name["ccache"]["id"].as_string();
  const std::string webp_id = by_name["WebP"]["id"].as_string();
  const std::string git_body = by_name["Git"]["body"].as_string();
  EXPECT_NE(git_body.find("[[" + cache_id + "|the cache]]"), std::string::npos);
  EXPECT_NE(git_body.find("[[" + webp_id + "|WebP]]"), std::string::npos);
  EXPECT_NE(git_body.find("and Nowhere."), std::string::npos);
  EXPECT_NE(git_body.find("`[[not a link]]`"), std::string::npos);
  EXPECT_EQ(json::write_compact(by_name["ccache"]["aliases"]), R"(["Compiler Cache"])");
  EXPECT_EQ(json::write_compact(by_name["Git"]["tags"]), R"(["tool"])");
  EXPECT_NE(by_name["ccache"]["body"].as_string().find("[[" + by_name["Git"]["id"].as_string() + "|"),
            std::string::npos);
  // Both pictures became World media files; nothing of the hidden folder was read.
  EXPECT_NE(json::write_compact(by_name["WebP"]).find("markdown-"), std::string::npos);
  EXPECT_NE(json::write_compact(by_name["ccache"]).find("markdown-"), std::string::npos);
}

struct HostileFolder {
  const char* name;
  void (*build)(const fs::path& vault);
  const char* refusal;
};

TEST_F(OutsideImportTest, HostileVaultsAreRefusedBeforeAnythingIsWritten) {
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
  const fs::path world_file = world();
  const std::string original = read_text(world_file);
  for (const auto& hostile : cases) {
    const fs::path vault = root() / (std::string("hostile-") + std::to_string(&hostile - cases));
    fs::create_directories(vault);
    write_text(vault / "Note.md", "# Note\n");
    hostile.build(vault);
    EXPECT_EQ(error(outside_notes_call("world_markdown_prepare", args(world_file, vault, "obsidian"))), hostile.refusal)
        << hostile.name;
    EXPECT_EQ(error(outside_notes_call("world_markdown_apply", args(world_file, vault, "obsidian", "x"))), hostile.refusal)
        << hostile.name;
  }
  EXPECT_EQ(read_text(world_file), original);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(world_file.parent_path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"world.json"}));
}

TEST_F(OutsideImportTest, ANoteWithYamlBillionLaughsIsReviewedAsBlockedAndCannotBeApplied) {
  std::string laughs =
      "---\na: &a [\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\"]\n";
  for (char c = 'b'; c <= 'i'; ++c) {
    const char prev = static_cast<char>(c - 1);
    laughs += std::string(1, c) + ": &" + c + " [*" + prev + ",*" + prev + ",*" + prev + ",*" + prev + ",*" +
              prev + ",*" + prev + ",*" + prev + ",*" + prev + ",*" + prev + "]\n";
  }
  laughs += "---\nBody.\n";
  const fs::path vault = root() / "laughs";
  fs::create_directories(vault);
  write_text(vault / "Laughs.md", laughs);
  const fs::path world_file = world();
  const std::string original = read_text(world_file);
  auto plan = ok(outside_notes_call("world_markdown_prepare", args(world_file, vault, "obsidian")));
  EXPECT_FALSE(plan["canImport"].as_bool());
  ASSERT_EQ(plan["rows"].size(), 1u);
  EXPECT_FALSE(plan["rows"][0]["issues"].as_array().empty());
  EXPECT_FALSE(
      outside_notes_call("world_markdown_apply", args(world_file, vault, "obsidian", plan["revision"].as_string())));
  EXPECT_EQ(read_text(world_file), original);
}

TEST_F(OutsideImportTest, ANotionExportBringsItsPagesAndTheDatabaseRowsWithoutPages) {
  const std::string atlas_id = "0123456789abcdef0123456789abcdef";
  const std::string places_id = "fedcba9876543210fedcba9876543210";
  const std::string harbor_id = "00112233445566778899aabbccddeeff";
  const fs::path notion = root() / "notion";
  const fs::path places = notion / ("Places " + places_id);
  fs::create_directories(places);
  write_text(notion / ("Atlas " + atlas_id + ".md"),
             "# Atlas\n\nThe coast starts at [Harbor](Places%20" + places_id + "/Harbor%20" + harbor_id +
                 ".md); the [mill](Places%20" + places_id + "/Gone.md) is lost.\n");
  write_text(places / ("Harbor " + harbor_id + ".md"), "# Harbor\n\nRegion: South\n\nShips dock here.\n");
  write_text(notion / ("Places " + places_id + ".csv"),
             "\xEF\xBB\xBFName,Region,Notes\r\nHarbor,South,Ships\r\n\"Old Mill\",North,\"Has a "
             "\"\"wheel\"\", old\nand slow\"\r\n");
  const fs::path world_file = world();

  auto [plan, saved] = import_and_undo(world_file, notion, "notion");
  ASSERT_EQ(plan["rows"].size(), 3u) << json::write_pretty(plan);
  std::map<std::string, json::Value> by_name;
  for (const auto& entity : saved["entities"].as_array()) by_name[entity["name"].as_string()] = entity;
  ASSERT_EQ(by_name.size(), 3u) << json::write_pretty(saved);
  EXPECT_NE(
      by_name["Atlas"]["body"].as_string().find("[[" + by_name["Harbor"]["id"].as_string() + "|Harbor]]"),
      std::string::npos);
  EXPECT_NE(by_name["Atlas"]["body"].as_string().find("the mill is lost"), std::string::npos);
  const std::string mill = by_name["Old Mill"]["body"].as_string();
  EXPECT_NE(mill.find("Region: North"), std::string::npos) << mill;
  EXPECT_NE(mill.find("Notes: Has a \"wheel\", old\nand slow"), std::string::npos) << mill;
  EXPECT_EQ(json::write_compact(by_name["Old Mill"]["tags"]), R"(["Places"])");
  EXPECT_EQ(by_name["Old Mill"]["kind"].as_string(), "lore");
  EXPECT_EQ(plan["notion"]["unresolvedLinks"].size(), 1u);
}

TEST_F(OutsideImportTest, ANotionDatabaseWithAnUnclosedQuoteIsRefused) {
  const fs::path notion = root() / "broken";
  fs::create_directories(notion);
  write_text(notion / "Page.md", "# Page\n");
  write_text(notion / "Table.csv", "Name,Notes\nA,\"never closed\n");
  const fs::path world_file = world();
  EXPECT_EQ(error(outside_notes_call("world_markdown_prepare", args(world_file, notion, "notion"))),
            "A Notion database has an unclosed quoted field. Table.csv");
}

// An entry listed but gone when its own metadata is read answers the system's words for a
// missing file. The process's own descriptor table shows one deterministically: listing it opens
// a descriptor that is listed and closed again before the entries are looked at.
TEST(ImportSourceFolder, AnEntryGoneAfterTheListingAnswersTheSystemsText) {
  auto listing = persistence::read_import_source_folder("/proc/self/fdinfo", persistence::markdown_folder_source_profile());
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error(), persistence::os_error_text(ENOENT));
}

}  // namespace
}  // namespace sorvel::commands::testing
