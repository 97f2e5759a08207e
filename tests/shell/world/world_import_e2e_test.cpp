// Notes brought into a World in the real window, by real keys at 1280×800: from an empty home a
// new book and its empty World; the Import and export tab, "Markdown notes in a folder", a small
// folder of notes made here picked in the file chooser; the review says in words what comes in;
// applied, the World holds the notes; undone, it holds none again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class WorldImportWindow : public WritingRoom {
 protected:
  bool wait_world(const fs::path& world, const std::string& text, bool present = true) {
    const auto holds = [&] { return (slurp(world).find(text) != std::string::npos) == present; };
    for (int i = 0; i < 600 && !holds(); ++i) std::this_thread::sleep_for(100ms);
    return holds();
  }
};

}  // namespace

TEST_F(WorldImportWindow, AFolderOfNotesComesIntoANewBooksEmptyWorldAfterAReviewAndIsUndone) {
  const fs::path vault = dir_ / "Coast Notes";
  // Two folders of different first letters: the file chooser completes the location to none.
  fs::create_directories(vault / "People");
  fs::create_directories(vault / "Towns");
  write_file(vault / "People" / "Mara Vell.md",
             "---\nkind: person\naliases: [The Harbour Master]\ntags: [crew]\n---\n# Mara Vell\n\n"
             "She keeps the tide tables of [[Kessen|the harbour]].\n");
  write_file(vault / "Towns" / "Kessen.md", "---\nkind: place\n---\n# Kessen\n\nThe harbour town, home of [[Mara Vell]].\n");

  start_on_shelf();
  ASSERT_TRUE(focus_on("new-name"));
  type("The Lighthouse");
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  const fs::path book = dir_ / "home" / "Sorvel" / "The-Lighthouse.bookproj", world = book / "world.json";

  // The book's World, made empty from the Book menu.
  ASSERT_TRUE(create_the_world("The Northern Coast"));
  ASSERT_TRUE(wait_world(world, "\"name\": \"The Northern Coast\""));
  EXPECT_EQ(slurp(world).find("\"kind\""), std::string::npos);  // no entries yet

  // The last tab, after the reader export: notes in a folder, the first kind, then the folder.
  keys("alt+9");
  ASSERT_TRUE(wait_page("worldSection", "Reader export"));
  keys("Right");
  ASSERT_TRUE(wait_page("worldSection", "Import and export"));
  ASSERT_TRUE(focus_on("world-import-choose"));
  keys("Return");
  choose_folder_in_dialog("Choose the folder of notes", vault);
  ASSERT_TRUE(wait_page("worldImport", "review")) << slurp(dir_ / "window.log");
  const std::string review = page_value("worldImportReview");
  EXPECT_NE(review.find("New: Mara Vell — a new person"), std::string::npos) << review;
  EXPECT_NE(review.find("New: Kessen"), std::string::npos) << review;
  EXPECT_EQ(slurp(world).find("Mara"), std::string::npos);  // nothing written before the apply
  ASSERT_TRUE(focus_on("markdown-apply"));
  fits("the review");
  shot("world-import-review.png");

  keys("Return");
  ASSERT_TRUE(wait_page("worldImport", "applied"));
  ASSERT_TRUE(wait_world(world, "\"name\": \"Mara Vell\"")) << slurp(world);
  EXPECT_TRUE(wait_world(world, "\"name\": \"Kessen\""));
  EXPECT_NE(slurp(world).find("The Harbour Master"), std::string::npos);

  ASSERT_TRUE(focus_on("markdown-undo-0"));
  fits("the history");
  keys("Return");
  ASSERT_TRUE(wait_page("worldImport", "undone"));
  EXPECT_TRUE(wait_world(world, "Mara Vell", false)) << slurp(world);
  EXPECT_EQ(slurp(world).find("Kessen"), std::string::npos);
}
