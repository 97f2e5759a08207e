// An author's drawings of the World made into plates, and an event moved along the timeline, in
// the real window at 1280×800 by real keys and the mouse. A new book whose World holds a studio
// map: a plate of the map as drawn; a board made and written on in the window: a plate of it,
// with a copy among the World's pictures (both judged by ImageMagick). A new book's new World:
// an event put on its calendar, moved by the arrows and then dragged along the strip, saved on
// the day it was let go.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kDrawingShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-drawings";
const fs::path kKeepWorld = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/world/keep_world.json";

class WorldDrawings : public WritingRoom {
 protected:
  // The box of the control that has the keyboard.
  Box focused() {
    Box b;
    const std::string focus = page_value("focus");
    const std::size_t at = focus.rfind('@');
    if (at != std::string::npos)
      std::sscanf(focus.c_str() + at + 1, "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  void mouse(const std::string& moves) { run(environment() + "xdotool " + moves); }
  void shot_of(const std::string& name) { shot_into(kDrawingShots, name); }
  std::string identify(const fs::path& file) {
    return run("identify -format '%m %w %h' " + quoted(file.string()));
  }
  // How many colours the plate has inside its frame: one where nothing was drawn.
  int colours_inside(const fs::path& plate) {
    return std::atoi(
        run("convert " + quoted(plate.string()) + " -crop 1000x600+100+150 +repage -format %k info:")
            .c_str());
  }
  // Waits until the page names a plate other than `old`; answers it.
  std::string wait_plate(const std::string& old) {
    const std::string made = wait_page_change("worldPlate", old, 60s);
    EXPECT_FALSE(made.empty()) << page_value("worldPlateSaid");
    return made;
  }
};

}  // namespace

TEST_F(WorldDrawings, AStudioMapAndABoardMadeInTheWindowBecomePlatesForTheBook) {
  const fs::path book = new_book("Keep Book");
  fs::copy_file(kKeepWorld, book / "world.json");
  ASSERT_TRUE(open_world(book, "Keep Book"));

  // The studio map, as it is drawn, made into a plate at a quarter page.
  keys("alt+6");
  ASSERT_TRUE(wait_page("mapOpen", "drawn"));
  ASSERT_TRUE(wait_page("studioFeatures", "3"));
  ASSERT_TRUE(focus_on("map-plate-make", "shift+Tab"));
  keys("Return");
  const std::string map_plate = wait_plate("");
  ASSERT_FALSE(map_plate.empty());
  EXPECT_EQ(identify(book / "assets" / map_plate), "PNG 1200 900");
  EXPECT_GT(colours_inside(book / "assets" / map_plate), 3) << "the plate shows nothing of the map";
  EXPECT_FALSE(fs::exists(book / "world" / map_plate));
  shot_of("studio-map-plate.png");
  fs::copy_file(book / "assets" / map_plate, kDrawingShots / "the-studio-map-plate.png",
                fs::copy_options::overwrite_existing);

  // A board made here, a card written on it, and a plate of it kept among the World's pictures.
  ASSERT_TRUE(new_board("The plot"));
  ASSERT_TRUE(wait_page_has("boardStage"));
  const Box board = box("boardStage");
  mouse("mousemove --sync " + std::to_string(board.x(0.5)) + " " + std::to_string(board.y(0.5)) +
        " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(wait_page("boardCards", "1"));
  ASSERT_TRUE(wait_focus("TEXTAREA#card-text"));
  type("The letter is burnt");
  keys("Tab");
  ASSERT_TRUE(focus_on("board-plate-keep", "shift+Tab", 120));
  keys("space");
  ASSERT_TRUE(focus_on("board-plate-make"));
  keys("Return");
  const std::string board_plate = wait_plate(map_plate);
  ASSERT_FALSE(board_plate.empty());
  EXPECT_NE(board_plate, map_plate);
  EXPECT_EQ(identify(book / "assets" / board_plate), "PNG 1200 900");
  EXPECT_EQ(identify(book / "world" / board_plate), "PNG 1200 900");
  EXPECT_GT(colours_inside(book / "assets" / board_plate), 3) << "the plate shows nothing of the board";
  EXPECT_NE(slurp(book / "world.json").find("The letter is burnt"), std::string::npos);
  shot_of("board-plate.png");
  fs::copy_file(book / "assets" / board_plate, kDrawingShots / "the-board-plate.png",
                fs::copy_options::overwrite_existing);
  stop();
}

TEST_F(WorldDrawings, AnEventIsMovedByTheArrowsAndDraggedToAnotherDate) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("The Fens"));
  const fs::path world = dir_ / "home" / "Sorvel" / "The-Fens.bookproj" / "world.json";
  ASSERT_TRUE(create_the_world("Fenland"));

  // The calendar started, an event on its first day.
  keys("alt+2");
  ASSERT_TRUE(wait_page("worldSection", "Timeline"));
  ASSERT_TRUE(focus_on("calendar-start"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#event-title"));
  type("The flood");
  keys("Return");
  ASSERT_TRUE(wait_page("worldEvents", "1"));
  ASSERT_TRUE(wait_page("worldEventDays", "0"));

  // Two days on, then a month on: the 3rd of February.
  const std::string id = page_value("worldEventIds");
  ASSERT_TRUE(focus_on("event-mark-" + id, "shift+Tab", 120));
  keys("Right Right shift+Right");
  ASSERT_TRUE(wait_page("worldEventDays", "33"));
  ASSERT_TRUE(wait_focus("BUTTON#event-mark-" + id));
  shot_of("event-moved-by-keys.png");

  // Dragged most of the way along the strip: later that month.
  const Box mark = focused(), strip = box("timelineStrip");
  ASSERT_GT(strip.right - strip.left, 300) << page_value("timelineStrip");
  const int mx = (mark.left + mark.right) / 2, my = (mark.top + mark.bottom) / 2;
  mouse("mousemove --sync " + std::to_string(mx) + " " + std::to_string(my) +
        " mousedown 1 mousemove --sync " + std::to_string((mx + strip.x(0.9)) / 2) + " " +
        std::to_string(my) + " mousemove --sync " + std::to_string(strip.x(0.9)) + " " + std::to_string(my) +
        " mouseup 1");
  const std::string dragged = wait_page_change("worldEventDays", "33");
  const int day = std::atoi(dragged.c_str());
  EXPECT_GT(day, 40) << dragged;  // the strip runs from day 18 to day 48
  EXPECT_LE(day, 48) << dragged;
  shot_of("event-dragged.png");

  keys("ctrl+s");
  const std::string saved = "\"day\": " + std::to_string(day);
  for (int i = 0; i < 300 && slurp(world).find(saved) == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_NE(slurp(world).find(saved), std::string::npos) << slurp(world);
  stop();
}
