// An author's World in the real window, by real keys at 1280×800: from an empty home a new book,
// a World made for it from the writing room, three entries, a relation, a calendar with an event,
// a picture copied into the World; the window closed and started again, and the World opened from
// the shelf shows all of it, as the saved world.json does; closing the window keeps the last
// change. Every control the keys reach on the encyclopedia lies inside the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "model/world/world_document.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

class WorldWindow : public WritingRoom {
 protected:
  fs::path books() { return dir_ / "home" / "Sorvel"; }
  // The focused control is inside the 1280×800 window and the page does not scroll.
  void inside(const std::string& where) {
    int sw = 0, sh = 0, w = 0, h = 0;
    const std::string extent = page_value("extent");
    ASSERT_EQ(std::sscanf(extent.c_str(), "%dx%d in %dx%d", &sw, &sh, &w, &h), 4) << extent;
    EXPECT_EQ(w, 1280) << where;
    EXPECT_LE(sw, w) << where << ": the page scrolls sideways (" << extent << ")";
    EXPECT_LE(sh, h) << where << ": the page is taller than the window (" << extent << ")";
    const std::string focus = page_value("focus");
    const std::size_t at = focus.rfind('@');
    ASSERT_NE(at, std::string::npos) << where << ": nothing has the focus";
    int l = 0, t = 0, r = 0, b = 0;
    std::sscanf(focus.c_str() + at + 1, "%d,%d,%d,%d", &l, &t, &r, &b);
    EXPECT_TRUE(l >= 0 && t >= 0 && r <= w && b <= h && r > l && b > t)
        << where << ": " << focus << " is outside";
  }
  // A new entry by keys: Ctrl+Shift+N, its name, its kind, Return; then its summary typed.
  void add_entry(const std::string& name, const std::string& kind, const std::string& summary, int count) {
    keys("ctrl+shift+n");
    ASSERT_TRUE(wait_focus("INPUT#new-entry-name"));
    type(name);
    keys("Tab");
    type(kind);
    ASSERT_TRUE(wait_focus("INPUT#new-entry-kind"));
    if (count == 1) shot("world-new-entry.png");
    keys("Return");
    ASSERT_TRUE(wait_page("worldEntries", std::to_string(count)));
    ASSERT_TRUE(wait_focus("TEXTAREA#entry-summary"));
    type(summary);
  }
};

}  // namespace

TEST_F(WorldWindow, KeepsAWorldOfEntriesRelationsEventsAndAPictureAcrossARestart) {
  // A picture on the author's disk.
  const fs::path picture = dir_ / "Lamp Sketch.png";
  int status = 0;
  const std::string made = run("convert -size 120x80 xc:'#c58b1b' " + quoted(picture.string()), &status);
  ASSERT_EQ(status, 0) << made;

  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("The Lighthouse"));
  const fs::path book = books() / "The-Lighthouse.bookproj", world = book / "world.json";
  ASSERT_FALSE(fs::exists(world));

  // The Book menu's "The World…": the book has none yet, so the window asks for its name.
  keys("F10 Return");
  ASSERT_TRUE(wait_focus("BUTTON#book-details"));
  keys("Down Down");
  ASSERT_TRUE(wait_focus("BUTTON#world-menu"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#new-world-name"));
  type("The Northern Coast");
  shot("world-create.png");
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(wait_title("^The Northern Coast — Sorvel$", 30s));  // the window names the World
  ASSERT_TRUE(fs::exists(world));
  ASSERT_TRUE(fs::is_directory(book / "world"));  // the pictures' folder

  add_entry("Ann Quill", "character", "The keeper of the light.", 1);
  ASSERT_FALSE(HasFatalFailure());
  add_entry("Harbour Town", "place", "Where the ferry comes in.", 2);
  ASSERT_FALSE(HasFatalFailure());
  add_entry("The Brass Lamp", "thing", "The lamp of the lighthouse.", 3);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(wait_world(world, "The lamp of the lighthouse."));

  // The lamp was made by Ann: the kind found by its first word, her entry by its first letter.
  ASSERT_TRUE(focus_on("relation-kind"));
  type("made");
  keys("Down Tab");  // from "made" to "made by"
  ASSERT_TRUE(wait_focus("SELECT#relation-other"));
  keys("a Tab");
  ASSERT_TRUE(wait_focus("INPUT#relation-label"));
  keys("Return");
  ASSERT_TRUE(wait_world(world, "\"kind\": \"made_by\"")) << slurp(world);

  // A picture of the lamp, chosen in the window's file chooser and copied into the World.
  ASSERT_TRUE(focus_on("entry-picture-choose"));
  keys("Return");
  choose_in_dialog("Choose a picture", picture);
  ASSERT_TRUE(wait_world(world, "\"image\": \"Lamp Sketch.png\"")) << slurp(world);
  EXPECT_TRUE(fs::is_regular_file(book / "world" / "Lamp Sketch.png"));
  shot("world-entry-page.png");

  // The timeline: a calendar started, then an event on the 14th of March of the year 12.
  keys("alt+2");
  ASSERT_TRUE(wait_page("worldSection", "Timeline"));
  ASSERT_TRUE(focus_on("calendar-start"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#event-title"));
  type("The great storm");
  keys("Tab ctrl+a");
  type("12");
  keys("Tab");
  ASSERT_TRUE(wait_focus("SELECT#event-month"));
  keys("Down Down");  // from January to March
  keys("Tab ctrl+a");
  type("14");
  ASSERT_TRUE(focus_on("event-entries"));  // past how long it lasts and its track
  type("Ann Quill");
  keys("Return");
  ASSERT_TRUE(wait_page("worldEvents", "1"));
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "The great storm")) << slurp(world);
  shot("world-timeline.png");

  // The encyclopedia again, on the page last shown.
  keys("alt+1");
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  ASSERT_TRUE(wait_page("worldPage", "The Brass Lamp"));
  // Every control of the encyclopedia the keys reach lies inside the window.
  std::set<std::string> seen;
  std::string focus = page_value("focus");
  for (int i = 0; i < 40; ++i) {
    keys("Tab");
    focus = wait_page_change("focus", focus, 10s);
    if (focus.empty()) continue;
    if (!seen.insert(focus).second) break;
    inside("encyclopedia stop " + std::to_string(i));
  }
  EXPECT_GE(seen.size(), 25u) << ::testing::PrintToString(seen);
  // Back in the room, and the window closed as a window manager would.
  ASSERT_TRUE(focus_on("world-back", "shift+Tab", 120));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(close_window("The Lighthouse — Sorvel"));

  // What was saved reads as a World and holds everything.
  auto saved = model::world_from_json_text(slurp(world));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->name, "The Northern Coast");
  ASSERT_EQ(saved->entities.size(), 3u);
  std::map<std::string, const model::WorldEntity*> by_name;
  for (const auto& e : saved->entities) by_name[e.name] = &e;
  ASSERT_TRUE(by_name.count("Ann Quill") && by_name.count("Harbour Town") && by_name.count("The Brass Lamp"));
  EXPECT_EQ(by_name["Ann Quill"]->kind, "character");
  EXPECT_EQ(by_name["Harbour Town"]->summary, "Where the ferry comes in.");
  EXPECT_EQ(by_name["The Brass Lamp"]->image, "Lamp Sketch.png");
  ASSERT_EQ(saved->relations.size(), 1u);
  EXPECT_EQ(saved->relations[0].from, by_name["The Brass Lamp"]->id);
  EXPECT_EQ(saved->relations[0].to, by_name["Ann Quill"]->id);
  EXPECT_EQ(saved->relations[0].kind, "made_by");
  ASSERT_TRUE(saved->calendar.has_value());
  EXPECT_EQ(saved->calendar->months.size(), 12u);
  ASSERT_EQ(saved->events.size(), 1u);
  EXPECT_EQ(saved->events[0].title, "The great storm");
  // Year 12 of a calendar of 365 days whose day 0 opens the year 1: eleven years, January,
  // February, and thirteen days on.
  EXPECT_EQ(saved->events[0].day, 11 * 365 + 31 + 28 + 13);
  EXPECT_EQ(saved->events[0].entities, std::vector<std::string>{by_name["Ann Quill"]->id});

  // Started again: the shelf's card opens the book's World, and the World shows it all.
  start_on_shelf();
  ASSERT_TRUE(wait_page("state", "ready"));
  ASSERT_TRUE(focus_on("World"));
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));
  ASSERT_TRUE(wait_page("worldEntries", "3"));
  ASSERT_TRUE(focus_on("The Brass Lamp"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "The Brass Lamp"));
  shot("world-reopened-entry.png");
  // Ann's page reads the relation from her side: she made the lamp.
  ASSERT_TRUE(focus_on("Ann Quill", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Ann Quill"));
  shot("world-reopened-other-side.png");
  keys("alt+2");
  ASSERT_TRUE(wait_page("worldEvents", "1"));
  shot("world-reopened-timeline.png");
  // The other parts of the World fit the window too.
  for (const auto& [key, section, picture] : {std::tuple{"alt+3", "Systems", "world-systems.png"},
                                              std::tuple{"alt+4", "Page layouts", "world-layouts.png"},
                                              std::tuple{"alt+5", "Series bible", "world-bible.png"}}) {
    keys(key);
    ASSERT_TRUE(wait_page("worldSection", section));
    EXPECT_EQ(page_value("extent"), "1280x800 in 1280x800") << section;
    shot(picture);
  }
  // A name given to Ann and the window closed at once, before the World's own save a moment
  // later: the closing saves it first.
  keys("alt+1");
  ASSERT_TRUE(wait_page("worldPage", "Ann Quill"));
  ASSERT_TRUE(focus_on("entry-aliases"));
  type("the Keeper");
  // The window hands the page one key at a time: the last is in the field before the window closes.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (ask_page("document.activeElement.value") != "the Keeper" && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(close_window("The Northern Coast — Sorvel$"));
  auto closed = model::world_from_json_text(slurp(world));
  ASSERT_TRUE(closed) << closed.error();
  std::vector<std::string> aliases;
  for (const auto& e : closed->entities)
    if (e.name == "Ann Quill") aliases = e.aliases;
  EXPECT_EQ(aliases, std::vector<std::string>{"the Keeper"});
}

// The World's tabs, reached by keys, say the Alt shortcut only where it exists: the first nine
// have one (Alt+9 shows the ninth), the tenth and eleventh are named alone, never "Alt+10". The
// World is made for the novel imported from an empty home.
TEST_F(WorldWindow, TabsPastTheNinthOfferNoShortcutTheyDoNotHave) {
  ASSERT_FALSE(import_novel(dir_ / "books").empty());
  ASSERT_TRUE(create_the_world(""));
  add_entry("Ada Marrow", "character", "Keeps the lamp.", 1);
  ASSERT_TRUE(focus_on("world-tab-0", "shift+Tab", 120));
  const auto tooltip = [&] { return ask_page("document.activeElement.title"); };
  EXPECT_EQ(tooltip(), "Encyclopedia (Alt+1)");
  keys("End");
  ASSERT_TRUE(wait_focus("BUTTON#world-tab-10 "));
  EXPECT_EQ(tooltip(), "Portable copy");
  keys("Left");
  ASSERT_TRUE(wait_focus("BUTTON#world-tab-9 "));
  EXPECT_EQ(tooltip(), "Import and export");
  keys("Left");
  ASSERT_TRUE(wait_focus("BUTTON#world-tab-8 "));
  EXPECT_EQ(tooltip(), "Reader export (Alt+9)");
  keys("Home alt+9");
  EXPECT_TRUE(wait_page("worldSection", "Reader export"));
}
