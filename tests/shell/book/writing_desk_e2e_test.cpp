// The writing desk in the real window under a virtual display, driven by real keys: a new book
// is written in, and the desk shows the day's words and the streak the statistics recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

// The day's words count what was typed, not what the room did to the book: a chapter made a part
// takes its text into a new chapter, and that is no loss. The minutes typed keep the day, and
// going back to the shelf ends a writing session.
TEST_F(WritingRoom, TheDeskCountsWhatWasTypedItsMinutesAndTheSession) {
  fs::create_directories(dir_ / "books");
  // The words alone would not keep the day; a minute of writing does.
  invoke("writing_stats_set_settings",
         R"({"settings":{"minWords":1000,"minActiveMinutes":1},"today":"2024-01-01"})");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Harbour\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Harbour");
  keys("ctrl+shift+n F6");
  type("The boats came in before the storm.");
  save_and_wait(book / "book.json");

  // The chapter becomes a part: its seven words move into a chapter of their own.
  keys("F6");
  ASSERT_TRUE(focus_on("section-kind"));
  keys("p Return");
  ASSERT_TRUE(wait_page("bookWords", "7"));
  save_and_wait(book / "book.json");

  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  for (int i = 0; i < 300 && !page_value("room").empty(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(page_value("room"), "") << "the book did not close";
  std::string stats;
  for (int i = 0; i < 100 && stats.find("\"sessions\":1") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    stats = invoke("writing_stats_get", "{}");
  }
  EXPECT_NE(stats.find("\"wordsAdded\":7,\"wordsRemoved\":0,\"netWords\":7"), std::string::npos) << stats;
  EXPECT_NE(stats.find("\"sessions\":1,"), std::string::npos) << stats;
  EXPECT_NE(stats.find("\"keptBy\":\"minutes\""), std::string::npos) << stats;
  EXPECT_NE(stats.find("\"current\":1"), std::string::npos) << stats;
  stop();
}
