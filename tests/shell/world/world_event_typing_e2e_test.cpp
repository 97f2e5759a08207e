// A World's event named by fast typing and sent at once by a click on "Add the event", in the real
// window at 1280×800 from an empty home: the event keeps every letter of its name, the new event's
// form is left empty, and the World started again shows the event as it was named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/world/world_document.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

class WorldEventTyping : public WritingRoom {
 protected:
  // The box of the focused control ("TAG#ID LABEL@L,T,R,B").
  Box focused_box() {
    Box b;
    const std::string focus = page_value("focus");
    const std::size_t at = focus.rfind('@');
    if (at != std::string::npos)
      std::sscanf(focus.c_str() + at + 1, "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  std::string window_named(const std::string& title) {
    EXPECT_TRUE(wait_title("^" + title + " — Sorvel$", 30s));
    const std::string found =
        run(environment() + "xdotool search --name " + quoted("^" + title + " — Sorvel$"));
    return found.substr(0, found.find('\n'));
  }
};

}  // namespace

TEST_F(WorldEventTyping, AnEventNamedAndSentAtOnceByAClickKeepsEveryLetter) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("Longbourn"));
  const fs::path world = dir_ / "home" / "Sorvel" / "Longbourn.bookproj" / "world.json";
  ASSERT_TRUE(create_the_world("Hertfordshire"));
  keys("alt+2");
  ASSERT_TRUE(wait_page("worldSection", "Timeline"));
  ASSERT_TRUE(focus_on("calendar-start"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#event-title"));
  // Where "Add the event" is, then back to the name.
  ASSERT_TRUE(focus_on("event-add"));
  const Box add = focused_box();
  ASSERT_GT(add.right, add.left) << page_value("focus");
  ASSERT_TRUE(focus_on("event-title", "shift+Tab"));
  const std::string window = window_named("Hertfordshire");
  ASSERT_FALSE(window.empty());
  // Typed as fast as the keys go and clicked right after, as one command: the click comes while
  // the window is still taking the keys.
  run(environment() + "xdotool type --delay 1 " + quoted("Netherfield") + "; " + environment() +
      "xdotool mousemove --window " + window + " " + std::to_string(add.x(0.5)) + " " +
      std::to_string(add.y(0.5)) + " click 1");
  ASSERT_TRUE(wait_page("worldEvents", "1"));
  // The form is drawn anew for the next event, its name empty: no letters were left over for it.
  ASSERT_TRUE(wait_focus("INPUT#event-title"));
  keys("ctrl+a");
  EXPECT_EQ(selected_text().find("ld"), std::string::npos) << selected_text();
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "Netherfield")) << slurp(world);
  shot("world-event-clicked.png");
  ASSERT_TRUE(close_window("Hertfordshire — Sorvel$"));

  // Started again: the World shows the one event, and the World file holds its whole name.
  start_on_shelf();
  ASSERT_TRUE(focus_on("World"));
  keys("Return");
  ASSERT_TRUE(wait_page("world", "open"));
  keys("alt+2");
  ASSERT_TRUE(wait_page("worldSection", "Timeline"));
  ASSERT_TRUE(wait_page("worldEvents", "1"));
  auto saved = model::world_from_json_text(slurp(world));
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(saved->events.size(), 1u);
  EXPECT_EQ(saved->events[0].title, "Netherfield");
  stop();
}
