// The desk's ambient controls keep the author's choices: from a new book, by keys at 1280x800, the
// volume is turned down, the sound muted and set to repeat; after the program is closed and
// started again the panel shows the same choices, as ambient-playback.json holds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

TEST_F(WritingRoom, TheAmbientControlsKeepTheirChoicesAcrossARestart) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("Rain Country"));
  const fs::path book = dir_ / "home" / "Sorvel" / "Rain-Country.bookproj";

  keys("ctrl+alt+0");
  ASSERT_TRUE(wait_page("panel", "Ambient sound"));
  ASSERT_TRUE(wait_page("ambientChoices", "15 sounding off"));
  ASSERT_TRUE(focus_on("ambient-volume"));
  keys("Left Left");  // two steps of 5 down
  ASSERT_TRUE(wait_page("ambientChoices", "5 sounding off"));
  ASSERT_TRUE(focus_on("ambient-muted"));
  keys("space");
  ASSERT_TRUE(wait_page("ambientChoices", "5 muted off"));
  ASSERT_TRUE(focus_on("ambient-repeat"));
  keys("Down");
  ASSERT_TRUE(wait_page("ambientChoices", "5 muted one"));
  shot("ambient-choices.png");
  // Saves run after each change; the file holds the last one before the window closes.
  for (int i = 0;
       i < 100 && invoke("ambient_preferences_load", "{}").find(R"("repeatMode":"one")") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(100ms);
  stop();
  const std::string kept = invoke("ambient_preferences_load", "{}");
  EXPECT_NE(kept.find(R"("volume":0.05,"muted":true,"repeatMode":"one"})"), std::string::npos) << kept;

  open(book, "Rain Country");
  keys("ctrl+alt+0");
  ASSERT_TRUE(wait_page("panel", "Ambient sound"));
  EXPECT_TRUE(wait_page("ambientChoices", "5 muted one")) << page_value("ambientChoices");
}
