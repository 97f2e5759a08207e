// The writing desk in the real window under a virtual display, driven by real keys: a new book
// is written in, and the desk shows the day's words and the streak the statistics recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace sorvel::testing::room;

TEST_F(WritingRoom, WordsWrittenInANewBookShowOnTheDeskWithTheStreak) {
  fs::create_directories(dir_ / "books");
  // A low daily minimum, so that a few words keep the day.
  invoke("writing_stats_set_settings", R"({"settings":{"minWords":3},"today":"2024-01-01"})");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Lantern\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Lantern");
  keys("ctrl+shift+n F6");
  type("The lamp was lit at dusk by the keeper.");
  save_and_wait(book / "book.json");

  keys("ctrl+alt+j");
  ASSERT_TRUE(wait_page("panel", "Writing desk"));
  ASSERT_TRUE(wait_page("deskToday", "9")) << page_value("deskToday");
  ASSERT_TRUE(wait_page("deskStreak", "1")) << page_value("deskStreak");
  shot("writing-desk.png");

  // The statistics on disk say the same.
  const std::string stats = invoke("writing_stats_get", "{}");
  EXPECT_NE(stats.find("\"wordsAdded\":9"), std::string::npos) << stats;
  EXPECT_NE(stats.find("\"current\":1"), std::string::npos) << stats;
  stop();
}
