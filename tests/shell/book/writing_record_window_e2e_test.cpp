// The writing record in the real window under a virtual display, driven by real keys: a new book
// is written and saved, which records a writing session on this computer; Ctrl+Alt+W shows the
// record and "Verify" (Return, where the screen puts the focus) finds every entry sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

TEST_F(WritingRoom, WritingIsRecordedAndVerifies) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Ledger\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Ledger");
  keys("ctrl+shift+n F6");
  type("Words written by hand.");
  save_and_wait(book / "book.json");
  ASSERT_TRUE(wait_page("recorded", "1"));  // the session opened by the first save
  const fs::path segments = book / "provenance" / "segments";
  ASSERT_TRUE(fs::is_directory(segments));
  EXPECT_EQ(std::distance(fs::directory_iterator(segments), fs::directory_iterator()), 1);

  keys("ctrl+alt+w");
  ASSERT_TRUE(wait_page("panel", "Writing record"));
  keys("Return");
  ASSERT_TRUE(wait_page("ledgerVerified", "true"));
  shot("writing-record.png");
  stop();
}
