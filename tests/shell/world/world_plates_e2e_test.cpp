// An author's plates, pictures and checks in the real window, by real keys: a new book, its new
// World with two entries; the Checks list names the entry that has no kind and goes to it; a plate
// of the other entry made for the book (judged by ImageMagick's identify); its picture saved into
// the World's pictures folder and beside the book, wherever the author chooses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-plates";

class WorldPlates : public WritingRoom {
 protected:
  fs::path books() { return dir_ / "home" / "Sorvel"; }
  void add_entry(const std::string& name, const std::string& kind, const std::string& summary, int count) {
    keys("ctrl+shift+n");
    ASSERT_TRUE(wait_focus("INPUT#new-entry-name"));
    type(name);
    keys("Tab");
    if (!kind.empty()) type(kind);
    keys("Return");
    ASSERT_TRUE(wait_page("worldEntries", std::to_string(count)));
    ASSERT_TRUE(wait_focus("TEXTAREA#entry-summary"));
    type(summary);
  }
  void plate_shot(const std::string& name) {
    std::this_thread::sleep_for(400ms);
    fs::create_directories(kShots);
    run(environment() + "import -window root " + (kShots / name).string());
    EXPECT_TRUE(fs::exists(kShots / name)) << name;
  }
  std::string identify(const fs::path& file) {
    return run("identify -format '%m %w %h' " + quoted(file.string()));
  }
};

}  // namespace

TEST_F(WorldPlates, TheChecksListAPlateForTheBookAndAPictureSavedWhereTheAuthorChooses) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("The Fens"));
  const fs::path book = books() / "The-Fens.bookproj", world = book / "world.json";

  ASSERT_TRUE(create_the_world("Fenland"));

  add_entry("Bram Hollow", "", "Nobody knows what Bram is.", 1);
  ASSERT_FALSE(HasFatalFailure());
  add_entry("Ada Reed", "pilot", "She steers the barges through the fog.", 2);
  ASSERT_FALSE(HasFatalFailure());
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "She steers the barges through the fog.")) << slurp(world);

  // The checks: one finding, and the way to it.
  keys("alt+8");
  ASSERT_TRUE(wait_page("worldSection", "Checks"));
  ASSERT_TRUE(wait_page("worldChecks", "1"));
  plate_shot("checks.png");
  ASSERT_TRUE(focus_on("finding-0"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  ASSERT_TRUE(wait_page("worldPage", "Bram Hollow"));
  ASSERT_TRUE(focus_on("entry-kind", "shift+Tab", 120));
  type("ferryman");
  keys("alt+8");
  ASSERT_TRUE(wait_page("worldChecks", "0"));

  // A plate of Ada for the book, a copy kept among the World's pictures.
  keys("alt+1");
  ASSERT_TRUE(wait_page("worldSection", "Encyclopedia"));
  ASSERT_TRUE(focus_on("Ada Reed"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Ada Reed"));
  ASSERT_TRUE(focus_on("plate-keep"));
  keys("space");
  ASSERT_TRUE(focus_on("plate-make"));
  keys("Return");
  ASSERT_TRUE(wait_page_has("worldPlate")) << page_value("worldPlateSaid");
  const std::string plate = page_value("worldPlate");
  EXPECT_EQ(identify(book / "assets" / plate), "PNG 1200 900");
  EXPECT_EQ(identify(book / "world" / plate), "PNG 1200 900");
  plate_shot("plate-made.png");

  // The picture, saved into the World's pictures folder: a picture may go to any folder the
  // author chooses, and it is written there.
  ASSERT_TRUE(focus_on("plate-picture"));
  keys("Return");
  save_in_dialog("Save a picture of the entry", book / "world" / "Ada.png");
  ASSERT_TRUE(wait_page("worldPlateSaid", "The picture is saved: " + (book / "world" / "Ada.png").string()))
      << page_value("worldPlateSaid");
  plate_shot("picture-in-world.png");
  EXPECT_EQ(identify(book / "world" / "Ada.png"), "PNG 1200 900");

  // Beside the book it is written, a PNG of the print size.
  ASSERT_TRUE(focus_on("plate-picture"));
  keys("Return");
  save_in_dialog("Save a picture of the entry", books() / "Ada.png");
  ASSERT_TRUE(wait_page("worldPlateSaid", "The picture is saved: " + (books() / "Ada.png").string()))
      << page_value("worldPlateSaid");
  EXPECT_EQ(identify(books() / "Ada.png"), "PNG 1200 900");
  stop();
}
