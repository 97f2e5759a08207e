// The book's plan and the reading room in the real window under a virtual display, driven by real
// keys from a new book: a plan written saves itself and is there when the book is opened again (and a
// save from a window that missed another window's save is refused and offers the stored plan); the
// reading room gives the book's reading copy and places a reader's note on its paragraph.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/domain/writing_desk/reading_room.hpp"
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace sorvel::testing::room;

TEST_F(WritingRoom, APlanSavedInANewBookIsThereWhenTheBookOpensAgain) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(
      invoke("create_project", "{\"name\":\"Lantern\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  open(book, "Lantern");
  keys("ctrl+shift+n F6");
  type("The lamp was lit at dusk.");
  save_and_wait(book / "book.json");

  keys("ctrl+alt+l");
  ASSERT_TRUE(wait_page("panel", "Book plan"));
  ASSERT_TRUE(wait_page("planRevision", "0"));
  // "New page" has the keyboard; the new page's title takes it next.
  keys("Return");
  ASSERT_TRUE(wait_page("planPages", "1"));
  type("Storm plot");
  keys("Tab");
  type("The storm breaks in the third chapter.");
  // The plan saves itself once the typing stops, as the book does: no key asked for it.
  const auto stored_holds = [&](const std::string& text) {
    for (int i = 0; i < 300 && slurp(book / "planning.json").find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    return slurp(book / "planning.json").find(text) != std::string::npos;
  };
  ASSERT_TRUE(stored_holds("<p>The storm breaks in the third chapter.</p>")) << slurp(book / "planning.json");
  ASSERT_TRUE(wait_page("planSaved", "yes"));
  ASSERT_TRUE(focus_on("plan-task-text"));
  type("Shorten the opening");
  keys("Return");
  keys("ctrl+Return");
  ASSERT_TRUE(stored_holds("\"text\": \"Shorten the opening\""));
  ASSERT_TRUE(wait_page("planSaved", "yes"));
  shot("book-plan.png");
  const std::string revision = page_value("planRevision");
  const std::string stored = slurp(book / "planning.json");
  EXPECT_NE(stored.find("\"title\": \"Storm plot\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"revision\": " + revision), std::string::npos) << stored;
  keys("Escape");
  stop();

  // The book opened again: the plan is as it was saved.
  open(book, "Lantern");
  keys("ctrl+alt+l");
  ASSERT_TRUE(wait_page("panel", "Book plan"));
  ASSERT_TRUE(wait_page("planRevision", revision));
  EXPECT_TRUE(wait_page("planPages", "1"));
  // Meanwhile another window saves the plan: this one's save is refused, and it reopens the
  // stored plan.
  invoke(
      "planning_save",
      "{\"projectPath\":\"" + book.string() +
          "\",\"expectedRevision\":" + revision + ",\"planning\":{\"version\":1,\"revision\":" +
          std::to_string(std::stoi(revision) + 1) + ",\"pages\":["
          "{\"id\":\"a\",\"title\":\"One\",\"html\":\"\"},{\"id\":\"b\",\"title\":\"Two\",\"html\":\"\"}]}}");
  keys("ctrl+Return");
  ASSERT_TRUE(focus_on("plan-reopen"));
  keys("Return");
  ASSERT_TRUE(wait_page("planRevision", std::to_string(std::stoi(revision) + 1)));
  EXPECT_TRUE(wait_page("planPages", "2"));
  keys("Escape");

  // The reading room: the copy of the one chapter, and a reader's note placed on its paragraph.
  keys("ctrl+alt+y");
  ASSERT_TRUE(wait_page("panel", "Reading room"));
  ASSERT_TRUE(wait_page("readingWords", "6"));
  EXPECT_TRUE(wait_page("readingChapters", "1"));
  const std::string edition = invoke("reading_edition", "{\"projectPath\":\"" + book.string() + "\"}");
  const std::string source =
      edition.substr(edition.find("{\"bookId\""), edition.find('}') - edition.find("{\"bookId\"") + 1);
  const std::string notes =
      "{\"source\":" + source + ",\"anchors\":[{\"fingerprint\":\"" +
      sorvel::domain::paragraph_fingerprint("The lamp was lit at dusk.") +
      "\",\"chapterIndex\":0,\"chapterTitle\":\"\",\"paragraphIndex\":0,\"droppedHere\":2,"
      "\"rereads\":1,\"notes\":0}]}";
  ASSERT_TRUE(focus_on("reading-evidence"));
  type(notes);
  ASSERT_TRUE(focus_on("reading-place"));
  keys("Return");
  ASSERT_TRUE(wait_page("readingPlaced", "1"));
  shot("reading-room.png");
  stop();
}
