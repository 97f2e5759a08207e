// The typeset page beside the text, in the real window under a virtual display, driven by real
// keys from a new book: a design chosen, a chapter written, the page shown with a box over each
// block, typing brings the page back typeset again, a box chosen on the page goes to its block
// in the text, and the picture of the passage under the cursor is cut from its page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

TEST_F(WritingRoom, TheTypesetPageFollowsTheTextAndLeadsBackToIt) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Lantern\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Lantern");
  keys("ctrl+shift+n F6");
  type("The lamp was lit at dusk by the keeper.");
  keys("Return");
  type("Below her the sea turned over in the dark.");
  save_and_wait(book / "book.json");
  // A design for the pages, chosen on the design screen.
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design", 180s));
  ASSERT_TRUE(focus_on("design-classic-fiction"));
  keys("Return");
  ASSERT_TRUE(wait_page("designDrawn", "1", 180s));
  keys("Escape");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End");

  keys("ctrl+alt+i");
  ASSERT_TRUE(wait_page("dock", "Typeset page"));
  ASSERT_TRUE(wait_page("typesetDrawn", "1", 180s)) << page_value("typeset");
  EXPECT_EQ(page_value("typeset"), "shown");
  // The chapter's heading and its two paragraphs each have their box (the folio may add one).
  EXPECT_GE(std::stoi(page_value("typesetBoxes")), 2);

  // Typing goes on in the text; after the pause the page is typeset again from the new words.
  type(" The gulls were quiet.");
  ASSERT_TRUE(wait_page("typesetDrawn", "2", 180s)) << page_value("typeset");
  shot("typeset-page.png");

  // The picture of the passage under the cursor, cut from its page.
  keys("F6 F6");  // from the text past the inspector to the page
  ASSERT_TRUE(focus_on("Picture of this passage"));
  keys("Return");
  ASSERT_TRUE(wait_page_has("passageArt", 120s));
  shot("typeset-passage.png");

  // A box on the page, chosen by keys, puts the cursor in its block in the text.
  const std::string passage = page_value("passageArt");
  ASSERT_TRUE(focus_on("Go to The lamp was lit at dusk", "shift+Tab"));  // the label as the page cuts it
  keys("Return");
  ASSERT_TRUE(wait_page_has("typesetWent", 30s));
  EXPECT_NE(page_value("typesetWent"), passage) << "the box of the first paragraph went to the second";
  EXPECT_NE(page_value("focus").find("Chapter text"), std::string::npos) << page_value("focus");
  stop();
}

// Right after docking the page, the window can be busy for a moment, and an author who clicked
// the Export menu and saw nothing clicks it again: both clicks arrive together, and the menu
// stays open. (The page is kept busy here by a loop of its own, for as long as such a moment.)
TEST_F(WritingRoom, TwoClicksOnAMenuWhileTheWindowIsBusyLeaveItOpen) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Lantern\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Lantern");
  keys("ctrl+shift+n F6");
  type("The lamp was lit at dusk.");
  keys("ctrl+alt+i");
  ASSERT_TRUE(wait_page("dock", "Typeset page"));
  Box exports;
  std::sscanf(
      ask_page("(() => { const r = document.querySelector('[data-menu=Export]').getBoundingClientRect(); "
               "return [r.left, r.top, r.right, r.bottom].map(Math.round).join(','); })()")
          .c_str(),
      "%d,%d,%d,%d", &exports.left, &exports.top, &exports.right, &exports.bottom);
  ASSERT_GT(exports.right, exports.left);
  ask_page(
      "(setTimeout(() => { const t = performance.now(); while (performance.now() - t < 2500); }, 300), '')");
  std::this_thread::sleep_for(600ms);
  const std::string at = std::to_string(exports.x(0.5)) + " " + std::to_string(exports.y(0.5));
  run(environment() + "xdotool mousemove --sync " + at + " click 1 sleep 0.3 click 1");
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(ask_page("String(document.querySelector('[data-menu=Export]').getAttribute('aria-expanded'))"),
            "true");
  shot("export-menu-after-docking.png");
  // Once it is shown, a click on its button closes it as before.
  run(environment() + "xdotool click 1");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ask_page("String(document.querySelector('[data-menu=Export]').getAttribute('aria-expanded'))"),
            "false");
}

// The page docked by its keys, and the Export menu clicked at once, then again half a second later
// by an author who saw nothing come: the menu is shown before the second click, or open after it.
// (The window once held the first click after Ctrl+Alt+ a key for a second, waiting for the page to
// see the Ctrl and Alt that WebKit hands back unused; the two clicks then reached the page
// together, and the second closed what the first had opened.)
TEST_F(WritingRoom, TheExportMenuClickedTwiceRightAfterDockingThePageByKeysIsSeen) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Lantern\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Lantern");
  keys("ctrl+shift+n F6");
  type("The lamp was lit at dusk.");
  Box exports;
  std::sscanf(
      ask_page("(() => { const r = document.querySelector('[data-menu=Export]').getBoundingClientRect(); "
               "return [r.left, r.top, r.right, r.bottom].map(Math.round).join(','); })()")
          .c_str(),
      "%d,%d,%d,%d", &exports.left, &exports.top, &exports.right, &exports.bottom);
  ASSERT_GT(exports.right, exports.left);
  run(environment() + "xdotool mousemove --sync " + std::to_string(exports.x(0.5)) + " " +
      std::to_string(exports.y(0.5)));
  // When the menu was first drawn on screen, and when each press on its button was made.
  ask_page(
      "(() => { const b = document.querySelector('[data-menu=Export]'); window.__menu = { presses: [] };"
      " b.addEventListener('pointerdown', (e) => window.__menu.presses.push(e.timeStamp), true);"
      " new MutationObserver(() => { if (b.getAttribute('aria-expanded') === 'true') "
      "requestAnimationFrame(() =>"
      " { window.__menu.shown ??= performance.now(); }); }).observe(b, { attributes: true }); return ''; "
      "})()");
  keys("ctrl+alt+i");
  run(environment() + "xdotool click 1 sleep 0.5 click 1");
  ASSERT_TRUE(wait_page("dock", "Typeset page"));
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(ask_page("String(window.__menu.presses.length)"), "2");
  const std::string open =
      ask_page("document.querySelector('[data-menu=Export]').getAttribute('aria-expanded')");
  const std::string seen = ask_page("String(window.__menu.shown < window.__menu.presses[1])");
  EXPECT_TRUE(seen == "true" || open == "true")
      << "the menu was not shown before the second click (" << ask_page("JSON.stringify(window.__menu)")
      << ") and is " << (open == "true" ? "open" : "closed") << " after it";
}
