// The portable World copy from the real window, by keys at 1280×800: a new book with a new World
// and two entries; "Export a portable copy…" reviewed and written; an entry added afterwards; the
// book's own folder refused as a source in words; the copy imported back through the folder
// chooser, which puts the World back as it was exported and keeps the replaced one as a snapshot.
// And a new book's World replaced by an Obsidian vault, a Word story bible or a Scrivener project
// made here, each review read in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/world/world_document.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

class WorldPortable : public WritingRoom {
 protected:
  // The last tab, "Portable copy", from the tab row.
  bool show_portable() {
    if (!focus_on("world-tab-0", "shift+Tab", 120)) return false;
    keys("End");
    return wait_page("worldSection", "Portable copy");
  }
  std::size_t saved_entries(const fs::path& world) {
    auto read = model::world_from_json_text(slurp(world));
    return read ? read->entities.size() : 0;
  }
};

}  // namespace

TEST_F(WorldPortable, AnAuthorExportsAPortableCopyAndImportsItBack) {
  const fs::path book = new_book("Harbour Book");
  ASSERT_TRUE(open_with_new_world(book, "Harbour Book"));
  add_entry("Ada Marrow", "character", 1);
  add_entry("Gull Cove", "place", 2);
  const fs::path world = book / "world.json";
  for (int i = 0; i < 300 && saved_entries(world) != 2; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(saved_entries(world), 2u);

  ASSERT_TRUE(show_portable());
  ASSERT_TRUE(focus_on("portable-export"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "export-reviewed")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#portable-export-write"));
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  shot("world-portable-export-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "exported")) << slurp(dir_ / "window.log");
  shot("world-portable-exported.png");
  fs::path copy;
  for (const auto& entry : fs::directory_iterator(book / "exports"))
    if (entry.path().filename().string().ends_with("-world")) copy = entry.path();
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(slurp(copy / "world.json").find("Gull Cove") != std::string::npos, true);
  EXPECT_TRUE(fs::exists(copy / "README.md"));

  // Written after the copy: the import takes the World back to the two entries.
  keys("alt+1");
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  add_entry("Salt Tower", "place", 3);
  for (int i = 0; i < 300 && saved_entries(world) != 3; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(saved_entries(world), 3u);

  ASSERT_TRUE(show_portable());
  ASSERT_TRUE(focus_on("portable-import"));
  keys("Return");
  choose_in_dialog("Choose a portable World folder", book / "");  // a folder is read back with its "/"
  ASSERT_TRUE(wait_page("worldPortable", "refused")) << slurp(dir_ / "window.log");
  shot("world-portable-refused.png");
  EXPECT_EQ(saved_entries(world), 3u);

  ASSERT_TRUE(focus_on("portable-import", "shift+Tab"));
  keys("Return");
  choose_in_dialog("Choose a portable World folder", copy / "");
  ASSERT_TRUE(wait_page("worldPortable", "import-reviewed")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#portable-import-apply"));
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  shot("world-portable-import-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "imported")) << slurp(dir_ / "window.log");
  shot("world-portable-imported.png");
  EXPECT_EQ(saved_entries(world), 2u);
  EXPECT_NE(slurp(book / "world-snapshots" / "index.json").find("pre-import"), std::string::npos);
}

TEST_F(WorldPortable, AnAuthorReplacesANewBooksWorldWithAnObsidianVault) {
  const fs::path vault = dir_ / "notes" / "Lore";
  fs::create_directories(vault / "People");
  fs::create_directories(vault / ".obsidian");
  const auto write = [](const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  };
  write(vault / ".obsidian" / "app.json", "{}");
  write(vault / "People" / "Mara Vell.md",
        "---\naliases: [The Harbour Master]\ntags: [crew, harbour]\nborn: 1211\n---\n# Mara Vell\n\n"
        "Keeps the lights of [[Kessen]] and writes to [[Nobody]].\n");
  write(vault / "Kessen.md",
        "# Kessen\n\nThe harbour town, home of [[People/Mara Vell|Mara]].\n![Chart](chart.png)\n");

  const fs::path book = new_book("Vault Book");
  ASSERT_TRUE(open_with_new_world(book, "Vault Book"));
  ASSERT_TRUE(show_portable());
  ASSERT_TRUE(focus_on("portable-import-vault"));
  keys("Return");
  choose_in_dialog("Choose the Obsidian vault folder", vault / "");
  ASSERT_TRUE(wait_page("worldPortable", "import-reviewed")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#portable-import-apply"));
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  const std::string review = page_value("worldPortableReview");
  for (const char* words :
       {"2 notes become entries of the kind lore", "2 links between notes become links",
        "Hidden files and folders are left out: .obsidian.", "they stay as written in: Kessen.md.",
        "“Nobody” in People/Mara Vell.md: no note of the vault has that name.",
        "“born” stays as text at the top of the entry"})
    EXPECT_NE(review.find(words), std::string::npos) << words << " in " << review;
  shot("world-vault-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "imported")) << slurp(dir_ / "window.log");
  shot("world-vault-imported.png");
  auto read = model::world_from_json_text(slurp(book / "world.json"));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->entities.size(), 2u);
  EXPECT_EQ(read->name, "Lore");
  EXPECT_EQ(read->entities[0].name, "Kessen");
  EXPECT_EQ(read->entities[1].name, "People/Mara Vell");
  EXPECT_EQ(read->entities[1].aliases, std::vector<std::string>{"The Harbour Master"});
  EXPECT_EQ(slurp(book / "world" / "obsidian-source" / "Kessen.md"), slurp(vault / "Kessen.md"));
}

// A Word story bible (made here by pandoc) chosen from the Portable copy tab: its review says what
// its one entry holds, and the World becomes that entry.
TEST_F(WorldPortable, AnAuthorReplacesANewBooksWorldWithAWordStoryBible) {
  const fs::path markdown = dir_ / "bible.md", docx = dir_ / "Harbour Bible.docx";
  std::ofstream(markdown) << "# The Harbour\n\nKessen keeps its lights all winter.\n\n"
                             "## People\n\nMara Vell keeps the lamp.\n";
  int status = 0;
  const std::string made = run(
      "pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(markdown.string()), &status);
  ASSERT_EQ(status, 0) << made;

  const fs::path book = new_book("Bible Book");
  ASSERT_TRUE(open_with_new_world(book, "Bible Book"));
  ASSERT_TRUE(show_portable());
  ASSERT_TRUE(focus_on("portable-import-docx"));
  keys("Return");
  choose_in_dialog("Choose the Word story bible", docx);
  ASSERT_TRUE(wait_page("worldPortable", "import-reviewed")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#portable-import-apply"));
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  const std::string review = page_value("worldPortableReview");
  EXPECT_NE(review.find("becomes one lore entry"), std::string::npos) << review;
  shot("world-story-bible-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "imported")) << slurp(dir_ / "window.log");
  auto read = model::world_from_json_text(slurp(book / "world.json"));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->entities.size(), 1u) << slurp(book / "world.json");
  EXPECT_EQ(read->entities[0].name, "Harbour Bible");
  // The entry's body is Markdown, its full stops escaped.
  EXPECT_NE(read->entities[0].body.find("Mara Vell keeps the lamp"), std::string::npos)
      << read->entities[0].body;
}

// The story bible's review left by its Cancel: the World the author already has stays as it was,
// and nothing is kept as replaced.
TEST_F(WorldPortable, AStoryBibleReviewLeftByCancelLeavesTheWorldAsItWas) {
  const fs::path markdown = dir_ / "bible.md", docx = dir_ / "Harbour Bible.docx";
  std::ofstream(markdown) << "# The Harbour\n\nKessen keeps its lights all winter.\n";
  int status = 0;
  const std::string made = run(
      "pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(markdown.string()), &status);
  ASSERT_EQ(status, 0) << made;

  // The World of the novel imported from an empty home.
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  ASSERT_TRUE(create_the_world(""));
  add_entry("Ada Marrow", "character", 1);
  const fs::path world = book / "world.json";
  for (int i = 0; i < 300 && saved_entries(world) != 1; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(saved_entries(world), 1u);
  const std::string before = slurp(world);

  ASSERT_TRUE(show_portable());
  ASSERT_TRUE(focus_on("portable-import-docx"));
  keys("Return");
  choose_in_dialog("Choose the Word story bible", docx);
  ASSERT_TRUE(wait_page("worldPortable", "import-reviewed")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#portable-import-apply"));
  ASSERT_TRUE(focus_on("portable-import-cancel"));
  shot("world-story-bible-cancel.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "import-cancelled"));
  EXPECT_TRUE(wait_focus("BUTTON#portable-import-docx"));
  EXPECT_EQ(ask_page("document.getElementById('portable-import-review').textContent"), "");
  EXPECT_EQ(slurp(world), before);
}

// A Scrivener project chosen from the Portable copy tab by its .scrivx file: the review says in
// words which documents become entries, and the World becomes its research and character sheets,
// not the manuscript of its Draft.
TEST_F(WorldPortable, AnAuthorReplacesANewBooksWorldWithAScrivenerProjectsNotes) {
  const fs::path scriv = dir_ / "Kessen.scriv";
  fs::create_directories(scriv);
  std::ofstream(scriv / "Kessen.scrivx")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ScrivenerProject><Binder>"
         "<BinderItem UUID=\"D\" Type=\"DraftFolder\"><Title>Draft</Title><Children>"
         "<BinderItem UUID=\"A\" Type=\"Text\"><Title>Arrival</Title></BinderItem></Children></BinderItem>"
         "<BinderItem UUID=\"R\" Type=\"ResearchFolder\"><Title>Research</Title><Children>"
         "<BinderItem UUID=\"H\" Type=\"Text\"><Title>Kessen "
         "Harbour</Title></BinderItem></Children></BinderItem>"
         "<BinderItem UUID=\"C\" Type=\"Folder\"><Title>Characters</Title><Children>"
         "<BinderItem UUID=\"M\" Type=\"Text\"><Title>Mara Vell</Title></BinderItem></Children></BinderItem>"
         "</Binder></ScrivenerProject>";
  for (const auto& [id, text] :
       {std::pair{"A", "The ferry came in at dawn."},
        std::pair{"H", "The harbour keeps its lights all winter."}, std::pair{"M", "Mara keeps the lamp."}}) {
    fs::create_directories(scriv / "Files" / "Data" / id);
    std::ofstream(scriv / "Files" / "Data" / id / "content.rtf") << "{\\rtf1 " << text << "\\par}";
  }

  const fs::path book = new_book("Scrivener Book");
  ASSERT_TRUE(open_with_new_world(book, "Scrivener Book"));
  ASSERT_TRUE(show_portable());
  ASSERT_TRUE(focus_on("portable-import-scrivener"));
  keys("Return");
  // The chooser is found by its title as a pattern: its brackets are escaped.
  choose_in_dialog("Choose the Scrivener project \\(its .scrivx file\\)", scriv / "Kessen.scrivx");
  ASSERT_TRUE(wait_page("worldPortable", "import-reviewed")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#portable-import-apply"));
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
  const std::string review = page_value("worldPortableReview");
  EXPECT_NE(review.find("2 documents become entries"), std::string::npos) << review;
  shot("world-scrivener-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("worldPortable", "imported")) << slurp(dir_ / "window.log");
  auto read = model::world_from_json_text(slurp(book / "world.json"));
  ASSERT_TRUE(read);
  std::vector<std::string> names;
  for (const auto& entity : read->entities) names.push_back(entity.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Kessen Harbour", "Mara Vell"})) << slurp(book / "world.json");
  stop();
}
