// Going from one entry's page to another in the real window at 1280×800 from an empty home, by real
// clicks, the wheel and keys, on the Vale's World (a calendar of its own and events): the next page
// starts at its top, so a click aimed at Name lands on Name; the status line says nothing more of
// the entry before; and a new entry's voice box lists no takes rather than saying the entry changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kValeWorld = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/timeline/world.json";

class EntryPage : public WritingRoom {
 protected:
  fs::path open_vale() {
    const fs::path book = new_book("Vale Book");
    fs::copy_file(kValeWorld, book / "world.json");
    EXPECT_TRUE(open_world(book, "Vale Book"));
    return book / "world.json";
  }
  std::string text_of(const std::string& selector) {
    return ask_page("document.querySelector('" + selector + "')?.textContent ?? ''");
  }
  Box box_of(const std::string& selector) {
    Box b;
    std::sscanf(ask_page("(() => { const r = document.querySelector('" + selector +
                         "').getBoundingClientRect(); return [r.left, r.top, r.right, "
                         "r.bottom].map(Math.round).join(','); })()")
                    .c_str(),
                "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  void click_at(int x, int y) {
    run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
  }
  void click_on(const std::string& selector) {
    const Box b = box_of(selector);
    click_at(b.x(0.5), b.y(0.5));
  }
};

}  // namespace

TEST_F(EntryPage, AnotherEntrysPageStartsAtItsTopUnderNoWordsOfTheEntryBefore) {
  open_vale();
  // A new entry made by keys: the status line names it.
  add_entry("Cara Vell", "character", 3);
  ASSERT_TRUE(wait_page("worldPage", "Cara Vell"));
  ASSERT_NE(text_of("#world-status").find("Cara Vell"), std::string::npos) << text_of("#world-status");

  // Ada's page, chosen by a click, says nothing of Cara.
  click_on("button[data-entry=\"ada\"]");
  ASSERT_TRUE(wait_page("worldPage", "Ada Marrow"));
  EXPECT_EQ(text_of("#world-status").find("Cara"), std::string::npos) << text_of("#world-status");

  // Ada's page scrolled well down by the wheel, then Bram's chosen by a click.
  const Box name = box_of("#entry-name");
  const Box place = box_of(".world-page-place");
  run(environment() + "xdotool mousemove --sync " + std::to_string(place.x(0.5)) + " " +
      std::to_string(place.y(0.5)) + " click --repeat 8 --delay 80 5");
  for (int i = 0;
       i < 50 && ask_page("String(document.querySelector('.world-page-place').scrollTop > 300)") != "true";
       ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_EQ(ask_page("String(document.querySelector('.world-page-place').scrollTop > 300)"), "true")
      << "the wheel did not scroll Ada's page";
  click_on("button[data-entry=\"bram\"]");
  ASSERT_TRUE(wait_page("worldPage", "Bram Stone"));
  EXPECT_EQ(ask_page("String(document.querySelector('.world-page-place').scrollTop)"), "0");

  // A click where Name stood on Ada's page lands in Bram's Name.
  click_at(name.x(0.5), name.y(0.5));
  ASSERT_TRUE(wait_focus("INPUT#entry-name")) << page_value("focus");
  stop();
}

TEST_F(EntryPage, ANewEntrysVoiceBoxListsNoTakesRatherThanSayingTheEntryChanged) {
  const fs::path world = open_vale();
  add_entry("Cara Vell", "character", 3);
  ASSERT_TRUE(wait_page("worldPage", "Cara Vell"));
  // Asked before the World was saved with Cara in it.
  for (int i = 0; i < 50 && text_of("#voice-drafts").empty(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(text_of("#voice-drafts"), "No saved takes.");

  // A plain edit, then the World saved: still no takes, and no word of a changed entry.
  ASSERT_TRUE(wait_focus("TEXTAREA#entry-summary"));
  type("A smith of the lower Vale.");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "A smith of the lower Vale.")) << slurp(world);
  std::this_thread::sleep_for(1s);  // the listing asked for again once saved
  EXPECT_EQ(text_of("#voice-drafts"), "No saved takes.");
  EXPECT_EQ(text_of(".voice-recorder").find("Reopen it"), std::string::npos) << text_of(".voice-recorder");
  stop();
}
