// A new author's first hour in the real window, from an empty home, by real keys: a book made on
// the shelf, two chapters written, a word replaced across the whole book and taken back in one
// undo, a chapter made back matter; the shelf, the room and the drafts agree on the book's words.
// Then every control of the shelf and of the room, walked with the keyboard (the room's menus
// too), lies inside the 1280×800 window, and the page never scrolls sideways. And a manuscript
// the shelf cannot read leaves no book behind, while one it can is reviewed and becomes a book.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

std::string paragraph_text(const std::vector<model::ContentNode>& nodes) {
  std::string text;
  for (const auto& node : nodes)
    if (const auto* p = std::get_if<model::Paragraph>(&node))
      for (const auto& run : p->runs) text += run.text;
  return text;
}

class Author : public WritingRoom {
 protected:
  // The books on the shelf, as the back end lists them.
  std::string recent() { return invoke("get_recent_projects", "{}"); }
  // The folder the shelf puts new books in: the documents folder of the test's home.
  fs::path books() { return dir_ / "home" / "Sorvel"; }
  // Waits until the book file holds `text` `times` times.
  bool wait_book(const fs::path& book, const std::string& text, std::size_t times) {
    for (int i = 0; i < 600 && occurrences(slurp(book / "book.json"), text) != times; ++i)
      std::this_thread::sleep_for(100ms);
    return occurrences(slurp(book / "book.json"), text) == times;
  }
  // The page is the window's size and no wider, the focused control lies inside the window, and
  // nothing it sits in scrolls sideways.
  void inside(const std::string& where);
  // Tab from where the focus is until it comes round again; answers how many controls it met.
  std::size_t walk(const std::string& where, int limit);
};

// "TAG#ID LABEL@L,T,R,B": the focused control's box.
struct Focus {
  std::string name;
  int left = 0, top = 0, right = 0, bottom = 0;
};

Focus parse_focus(const std::string& value) {
  Focus f;
  const std::size_t at = value.rfind('@');
  if (at == std::string::npos) return f;
  f.name = value.substr(0, at);
  std::sscanf(value.c_str() + at + 1, "%d,%d,%d,%d", &f.left, &f.top, &f.right, &f.bottom);
  return f;
}

}  // namespace

void Author::inside(const std::string& where) {
  const std::string extent = page_value("extent");  // "SCROLLWxSCROLLH in WxH"
  int sw = 0, sh = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(extent.c_str(), "%dx%d in %dx%d", &sw, &sh, &w, &h), 4) << extent;
  EXPECT_EQ(w, 1280) << where;
  EXPECT_EQ(h, 800) << where;
  EXPECT_LE(sw, w) << where << ": the page scrolls sideways (" << extent << ")";
  const Focus f = parse_focus(page_value("focus"));
  EXPECT_FALSE(f.name.empty()) << where << ": nothing has the focus";
  EXPECT_TRUE(f.left >= 0 && f.top >= 0 && f.right <= w && f.bottom <= h && f.right > f.left &&
              f.bottom > f.top)
      << where << ": " << page_value("focus") << " is not inside the window";
  EXPECT_EQ(page_value("sideways"), "") << where << ": " << f.name << " sits in a box that scrolls sideways";
}

std::size_t Author::walk(const std::string& where, int limit) {
  std::set<std::string> seen;
  std::string focus = page_value("focus");
  for (int i = 0; i < limit; ++i) {
    keys("Tab");
    focus = wait_page_change("focus", focus, 10s);
    if (focus.empty()) continue;  // the page itself, between its last control and its first
    if (!seen.insert(focus).second) break;
    inside(where + " stop " + std::to_string(i));
  }
  return seen.size();
}

TEST_F(Author, MakesABookWritesReplacesAcrossTheBookAndChangesASectionsKind) {
  start_on_shelf();
  EXPECT_EQ(page_value("extent").substr(0, 4), "1280") << "the shelf is wider than the window";
  shot("shelf-empty.png");
  // The new book's name and author; the folder is filled in; Return makes the book.
  ASSERT_TRUE(focus_on("new-name"));
  type("The Lighthouse");
  keys("Tab");
  type("Ann Writer");
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^The Lighthouse — Sorvel$", 60s));
  const fs::path book = books() / "The-Lighthouse.bookproj";
  ASSERT_TRUE(fs::exists(book / "book.json")) << recent();

  // Two chapters, each typed into.
  keys("ctrl+shift+n F6");
  type("The keeper lit the lamp.");
  keys("Return");
  type("The lamp burned all night.");
  keys("ctrl+shift+n F6");
  type("At dawn the lamp went out.");
  save_and_wait(book / "book.json");
  ASSERT_EQ(occurrences(slurp(book / "book.json"), "lamp"), 3u);

  // Find over the whole book: three matches; next and previous step through both chapters.
  keys("ctrl+shift+f");
  type("lamp");
  ASSERT_TRUE(wait_page("findCount", "3 matches"));
  keys("Return");
  ASSERT_TRUE(wait_page("findCount", "1 of 3"));  // on into the first chapter
  keys("Return");
  ASSERT_TRUE(wait_page("findCount", "2 of 3"));
  keys("Return");
  ASSERT_TRUE(wait_page("findCount", "3 of 3"));  // back in the second chapter
  keys("shift+Return");
  ASSERT_TRUE(wait_page("findCount", "2 of 3"));
  shot("find-in-book.png");
  // Past the scope, the count and the two arrows to the replacement, then "Replace all".
  keys("Tab Tab Tab Tab");
  type("light");
  keys("Tab Tab Return");
  ASSERT_TRUE(wait_page("findCount", "Replaced 3"));
  keys("ctrl+s");
  ASSERT_TRUE(wait_book(book, "light", 3)) << slurp(book / "book.json");
  EXPECT_EQ(occurrences(slurp(book / "book.json"), "lamp"), 0u);
  // One undo takes back the replacements in both chapters.
  keys("ctrl+z");
  keys("ctrl+s");
  ASSERT_TRUE(wait_book(book, "lamp", 3)) << slurp(book / "book.json");
  EXPECT_EQ(occurrences(slurp(book / "book.json"), "light"), 0u);

  keys("Escape");
  shot("room-writing.png");  // the first chapter, its second paragraph indented as print sets it
  // The second chapter becomes back matter: from the text to the outline, the next section, the
  // text again, and the inspector, whose first control is the section's kind.
  keys("shift+F6 Down F6 F6");
  ASSERT_TRUE(wait_focus("BUTTON#section-kind"));
  keys("b Return");  // "Back matter", found by its first letter and chosen
  save_and_wait(book / "book.json");
  auto saved = model::deserialize_book(slurp(book / "book.json"));
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(saved->sections.size(), 2u);
  const auto* first = std::get_if<model::Chapter>(&saved->sections[0]);
  const auto* last = std::get_if<model::BackMatterBlock>(&saved->sections[1]);
  ASSERT_TRUE(first && last) << slurp(book / "book.json");
  EXPECT_EQ(first->chapter_number, 1u);
  EXPECT_EQ(paragraph_text(first->nodes), "The keeper lit the lamp.The lamp burned all night.");
  EXPECT_EQ(paragraph_text(last->nodes), "At dawn the lamp went out.");
  EXPECT_EQ(saved->metadata.author_name, "Ann Writer");
  shot("room-new-book.png");

  // One count of the book's words: the room's status line, the drafts panel and the shelf.
  const std::string counts = invoke("book_counts_for_shelf", "{\"projectPath\":\"" + book.string() + "\"}");
  EXPECT_NE(counts.find("\"words\":16,"), std::string::npos) << counts;
  EXPECT_TRUE(wait_page("bookWords", "16"));
  keys("ctrl+alt+1");
  ASSERT_TRUE(wait_page("panel", "Drafts"));
  EXPECT_TRUE(wait_page("openDraftWords", "16"));
  keys("Escape");
  stop();
  start_on_shelf();
  EXPECT_TRUE(wait_page("shelf", "The Lighthouse: 16 words · 1 chapter · Not exported yet"));
  shot("shelf-one-book.png");
  stop();
}

// Every control the keyboard reaches, on the shelf and in the room, and every command of the
// room's menus, lies inside the window; the page is never wider than the window.
TEST_F(Author, EveryControlOfTheShelfAndTheRoomIsInsideTheWindow) {
  // The shelf with a book on it, so that its card's buttons are walked too.
  fs::create_directories(books());
  invoke("create_project", "{\"name\":\"Walked Book\",\"parentDir\":\"" + books().string() + "\"}");
  start_on_shelf();
  EXPECT_GE(walk("shelf", 60), 10u);
  shot("shelf-walked.png");

  keys("shift+Tab");
  stop();
  fs::path book = books() / "Walked-Book.bookproj";
  open(book, "Walked Book");
  keys("ctrl+shift+n F6");
  type("A line to walk past.");
  // The bar: F10, then each menu opened and each of its commands reached with the arrows.
  std::string focus = page_value("focus");
  keys("F10");
  focus = wait_page_change("focus", focus);
  ASSERT_EQ(focus.rfind("BUTTON# Book@", 0), 0u) << focus;
  std::set<std::string> menus, commands;
  for (int m = 0; m < 12; ++m) {
    const std::string button = page_value("focus");
    if (!menus.insert(button).second) break;
    inside("menu button " + button);
    keys("Down");
    std::string item = wait_page_change("focus", button);
    std::set<std::string> in_menu;
    for (int i = 0; i < 40 && in_menu.insert(item).second; ++i) {
      inside("menu command " + item);
      commands.insert(item);
      keys("Down");
      item = wait_page_change("focus", item);
    }
    keys("Escape");
    wait_page_change("focus", item);
    keys("Right");
    wait_page_change("focus", button);
  }
  EXPECT_GE(menus.size(), 6u);
  EXPECT_GE(commands.size(), 20u);
  for (const char* command :
       {"Book details", "Save", "Find and replace", "Print PDF", "Keyboard shortcuts", "Preview"}) {
    bool found = false;
    for (const auto& c : commands) found = found || c.find(command) != std::string::npos;
    EXPECT_TRUE(found) << command << " is in no menu";
  }
  keys("Down");  // a menu open, for the picture
  shot("room-menu.png");
  keys("Escape");
  // Then every other control of the room, by Tab.
  EXPECT_GE(walk("room", 150), 20u);
  // With the pages docked beside the text (a fourth column), every control still fits.
  keys("ctrl+alt+p");
  ASSERT_TRUE(wait_page("dock", "Preview"));
  EXPECT_GE(std::stoi("0" + page_value("column")), 520) << "the docked pages leave the text too narrow";
  EXPECT_GE(walk("room with the preview docked", 150), 20u);
  shot("room-docked.png");
  // The sheet of shortcuts fits too.
  keys("F1");
  ASSERT_TRUE(wait_focus("BUTTON# Close@"));  // the sheet is open: its Close button has the focus
  inside("the shortcut sheet");
  // No word of the sheet is split over two lines or cut off at its edge ("Strikethroug" over "h"
  // once, beside a long pair of keys).
  EXPECT_EQ(
      ask_page(
          "(() => { const sheet = document.querySelector('dialog.shortcuts').getBoundingClientRect();"
          " const cut = []; for (const node of document.querySelectorAll('dialog.shortcuts dd,"
          " dialog.shortcuts kbd')) { const text = node.firstChild; if (!text || text.nodeType !== 3)"
          " continue; for (const m of text.data.matchAll(/\\S+/g)) { const r = document.createRange();"
          " r.setStart(text, m.index); r.setEnd(text, m.index + m[0].length); const boxes ="
          " r.getClientRects(); if (boxes.length > 1 || boxes[0].right > sheet.right) cut.push(m[0]); } }"
          " return cut.join(' '); })()"),
      "");
  shot("room-shortcuts.png");
  stop();
}

// The same for the screens an author reaches from the room and the shelf: the Export panel, the
// World (its encyclopedia, a map and a board, each with its list on the left), and the shelf's
// dialog that restores a book from the cloud.
TEST_F(Author, EveryControlOfTheWorldTheExportPanelAndTheCloudDialogIsInsideTheWindow) {
  fs::create_directories(books());
  invoke("create_project", "{\"name\":\"Walked World\",\"parentDir\":\"" + books().string() + "\"}");
  open(books() / "Walked-World.bookproj", "Walked World");
  keys("ctrl+shift+n F6");
  type("A line to walk past.");

  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export", 60s));
  EXPECT_GE(walk("the Export panel", 200), 20u);
  ASSERT_TRUE(focus_on("export-review-team"));
  shot("export-panel-walked.png");
  keys("Escape");

  ASSERT_TRUE(create_the_world(""));
  // The World's name and its tabs share the bar: each tab is in its top rows, not stacked below.
  for (int tab = 1; tab <= 9; ++tab) {
    keys("alt+" + std::to_string(tab));
    ASSERT_TRUE(wait_focus("BUTTON#world-tab-" + std::to_string(tab - 1)));
    const Focus f = parse_focus(page_value("focus"));
    EXPECT_LT(f.bottom, 100) << "the tab " << f.name << " is pushed down the screen";
  }
  keys("alt+1");
  EXPECT_GE(walk("the World", 80), 8u);
  shot("world-walked.png");
  keys("alt+6");
  ASSERT_TRUE(wait_page("worldSection", "Maps"));
  ASSERT_TRUE(focus_on("new-map-name"));
  type("The Marches");
  keys("Tab Return");
  ASSERT_TRUE(wait_page("mapOpen", "atlas"));
  EXPECT_GE(walk("the Maps", 120), 8u);
  shot("world-maps-walked.png");
  keys("alt+7");
  ASSERT_TRUE(wait_page("worldSection", "Boards"));
  ASSERT_TRUE(focus_on("new-board-name"));
  type("The Plot");
  keys("Tab Return");
  ASSERT_TRUE(wait_page_has("boardStage"));
  EXPECT_GE(walk("the Boards", 120), 6u);
  shot("world-boards-walked.png");
  stop();

  start_on_shelf();
  ASSERT_TRUE(focus_on("shelf-cloud-open"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#shelf-cloud-account"));
  inside("the cloud dialog");
  EXPECT_GE(walk("the cloud dialog", 30), 6u);  // account, code, service, book, restore, close
  ASSERT_TRUE(focus_on("shelf-cloud-book"));
  shot("shelf-cloud-walked.png");
  stop();
}

// A manuscript the shelf cannot read leaves neither a book folder nor a card behind; a readable
// one is shown for review first, and becomes a book when the author makes it.
TEST_F(Author, ImportsAManuscriptFromTheShelfAndLeavesNoBookWhenItCannotBeRead) {
  const fs::path broken = dir_ / "Broken Novel.docx";
  std::ofstream(broken) << "not a word document";
  start_on_shelf();
  ASSERT_TRUE(focus_on("import-manuscript"));  // after the new book's fields
  keys("Return");
  choose_in_dialog("Choose a manuscript", broken);
  ASSERT_TRUE(wait_page("shelfRefused", "1"));  // the shelf says why, in words
  // The shelf said why and made nothing: no folder, no card.
  for (int i = 0; i < 300 && fs::exists(books()) && !fs::is_empty(books()); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(!fs::exists(books()) || fs::is_empty(books())) << "a book was left behind";
  EXPECT_EQ(recent().find("Broken Novel"), std::string::npos) << recent();
  shot("shelf-import-refused.png");

  // A manuscript of two chapters, made by pandoc.
  const fs::path markdown = dir_ / "harbour.md", docx = dir_ / "Harbour Novel.docx";
  std::ofstream(markdown) << "# Arrival\n\nThe ferry came in at dawn.\n\n# Storm\n\nThen the wind rose.\n";
  int status = 0;
  const std::string made = run(
      "pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(markdown.string()), &status);
  ASSERT_EQ(status, 0) << made;
  keys("Return");  // "Import a manuscript…" again: the focus stayed there
  choose_in_dialog("Choose a manuscript", docx);
  ASSERT_TRUE(wait_page("importReviewed", "1"));  // the review, "Make the book" focused
  shot("shelf-import-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  const fs::path book = books() / "Harbour-Novel.bookproj";
  for (int i = 0; i < 300 && slurp(book / "book.json").find("Then the wind rose.") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  auto read = model::deserialize_book(slurp(book / "book.json"));
  ASSERT_TRUE(read) << read.error();
  std::vector<std::string> titles;
  for (const auto& section : read->sections)
    if (const auto* c = std::get_if<model::Chapter>(&section)) titles.push_back(c->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Arrival", "Storm"}));
  stop();
}
