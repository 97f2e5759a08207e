// The book's World in a second window beside the chapter, from the real window under Xvfb by keys:
// opened from the Book menu on the entry the cursor stands in, searched there by typing, shown
// again with an entry added in the World screen, brought forward again without a second window,
// and closed from the menu, the main page told it went.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kFixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/linked_book";
const std::string kBesideTitle = "World — Sorvel";

class WorldBeside : public WritingRoom {
 protected:
  // A new book with the fixture's chapters and World (its chapters name the World's entries).
  fs::path linked_book() {
    const fs::path book = new_book("Ash Road");
    std::string text = slurp(book / "book.json");
    const std::string empty = "\"sections\": []";
    const std::size_t at = text.find(empty);
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos)
      text.replace(at, empty.size(), "\"sections\": " + slurp(kFixture / "sections.json"));
    std::ofstream(book / "book.json", std::ios::binary) << text;
    fs::copy_file(kFixture / "world.json", book / "world.json");
    return book;
  }
  // The Book menu's item ID, by keys.
  bool choose_in_book_menu(const std::string& id) {
    keys("F10 Return");
    if (!wait_focus("BUTTON#book-details") || !focus_on(id, "Down", 20)) return false;
    keys("Return");
    return true;
  }
  int windows_titled(const std::string& title) {
    const std::string ids =
        run(environment() + "xdotool search --onlyvisible --name " + quoted("^" + title + "$"));
    int n = 0;
    for (char c : ids) n += c == '\n';
    return n;
  }
};

}  // namespace

TEST_F(WorldBeside, OpensOnTheNamedEntryIsSearchedFollowsTheWorldComesForwardOnceAndClosesFromTheMenu) {
  open(linked_book(), "Ash Road");
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home Right Right");  // in "Mara Vell", the chapter's first words

  ASSERT_TRUE(choose_in_book_menu("world-beside-menu"));
  ASSERT_TRUE(wait_page("worldBeside", "open"));
  ASSERT_TRUE(wait_page("worldBesideEntry", "Mara Vell")) << page_value("worldBesideEntry");
  for (int i = 0; i < 100 && shown_window(kBesideTitle).empty(); ++i) std::this_thread::sleep_for(100ms);
  const std::string beside = shown_window(kBesideTitle);
  ASSERT_FALSE(beside.empty()) << "no window titled " << kBesideTitle;

  // Typed into the second window's search: the first entry it finds.
  run(environment() + "xdotool windowfocus --sync " + beside);
  type("ashford");
  keys("Return");
  ASSERT_TRUE(wait_page("worldBesideEntry", "Ashford Keep")) << page_value("worldBesideEntry");
  run(environment() + "import -window " + beside + " " + quoted((kShots / "world-beside.png").string()));

  // An entry added in the World screen shows beside the text once the author is back at it.
  run(environment() + "xdotool windowfocus --sync " + shown_window("Ash Road — Sorvel"));
  ASSERT_TRUE(choose_the_world() && wait_page("world", "open"));
  add_entry("Wren Tally", "character", 4);
  ASSERT_TRUE(focus_on("world-back"));  // by keys: the window beside may cover it
  keys("Return");
  for (int i = 0; i < 100 && page_value("world") == "open"; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_NE(page_value("world"), "open");
  EXPECT_TRUE(wait_page("worldBesideEntries", "4")) << page_value("worldBesideEntries");
  EXPECT_EQ(page_value("worldBesideEntry"), "Ashford Keep");

  // Asked for again from the chapter: the same window comes forward, none is added.
  run(environment() + "xdotool windowfocus --sync " + shown_window("Ash Road — Sorvel"));
  ASSERT_TRUE(choose_in_book_menu("world-beside-menu"));
  EXPECT_TRUE(wait_page("worldBesideEntry", "Mara Vell")) << page_value("worldBesideEntry");
  EXPECT_EQ(windows_titled(kBesideTitle), 1);
  EXPECT_EQ(shown_window(kBesideTitle), beside);

  run(environment() + "xdotool windowfocus --sync " + shown_window("Ash Road — Sorvel"));
  ASSERT_TRUE(choose_in_book_menu("world-beside-close"));
  ASSERT_TRUE(wait_page("worldBeside", "closed"));
  for (int i = 0; i < 50 && !shown_window(kBesideTitle).empty(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(shown_window(kBesideTitle), "");
  EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800");
}
