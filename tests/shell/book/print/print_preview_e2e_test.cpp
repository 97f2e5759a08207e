// The print preview docked beside the text, in the real window under a virtual display, driven
// by real key events: it follows the open chapter and the author's typing, and turns its pages;
// and the design screen's spread, whose page 1 stands on the right at every trim.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

class PrintPreview : public WritingRoom {
 protected:
  // What the page says under KEY (its body's data attribute), or nothing.
  std::string page_says(const std::string& key) {
    const std::string state = slurp(dir_ / "page-state.json");
    const std::string start = "\"" + key + "\":\"";
    const std::size_t at = state.find(start);
    if (at == std::string::npos) return "";
    return state.substr(at + start.size(), state.find('"', at + start.size()) - at - start.size());
  }
};

// Ctrl+Alt+P docks the preview on the sample book, which opens on its first chapter: the spread
// where that chapter starts. Typing goes on in the text and the pages are typeset again after the
// pause; F6 reaches the pages, Page Down turns them, Home comes back to the chapter, + and − zoom,
// Escape closes.
TEST_F(PrintPreview, FollowsTheTypingAndTurnsItsPagesByKeys) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  open(book, "The Specimen Book");
  keys("End Return");
  keys("ctrl+alt+p");
  ASSERT_TRUE(wait_page("dock", "Preview"));
  ASSERT_TRUE(wait_page("previewDrawn", "1", 120s));
  const std::string chapter = page_says("previewPages");
  ASSERT_FALSE(chapter.empty());
  EXPECT_NE(chapter, "1") << "the first chapter does not start on the title page";

  // The keys stay with the text; the preview waits for the pause, then shows the same spread.
  type("Quillfeather wrote here.");
  ASSERT_TRUE(wait_page("previewDrawn", "2", 120s));
  EXPECT_EQ(page_says("previewPages"), chapter);
  shot("print-preview.png");

  keys("F6 F6");  // from the text past the inspector to the pages
  keys("Next");
  ASSERT_TRUE(wait_page("previewDrawn", "3", 60s));
  EXPECT_NE(page_says("previewPages"), chapter);
  keys("Home");
  ASSERT_TRUE(wait_page("previewDrawn", "4", 60s));
  EXPECT_EQ(page_says("previewPages"), chapter);
  keys("plus");  // larger pages, then back to the spread that fits the pane
  ASSERT_TRUE(wait_page("previewZoom", "1.5"));
  keys("minus");
  ASSERT_TRUE(wait_page("previewZoom", "1"));
  keys("Escape");
  ASSERT_TRUE(wait_page("preview", "closed"));

  save_and_wait(book / "book.json");
  stop();
  EXPECT_NE(slurp(book / "book.json").find("Quillfeather wrote here."), std::string::npos);
}

// The design screen opens on the spread of the sample book's first chapter, page 1: the
// right-hand page, at the book's own trim and at 5.25 × 8 and 5.5 × 8.5 in, chosen by typing in
// the trim list. It once stood on the left, on the back of the part page.
TEST_F(PrintPreview, TheDesignScreenShowsPageOneOnTheRightAtEveryTrim) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  open(book, "The Specimen Book");
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design", 180s));
  ASSERT_TRUE(wait_page("designDrawn", "1", 180s));
  const auto page_one_on_the_right = [&](const std::string& trim) {
    const std::string chapter = page_says("designChapterPage");
    ASSERT_FALSE(chapter.empty()) << trim;
    const int page = std::stoi(chapter);
    EXPECT_EQ(page % 2, 1) << trim << ": page 1 is page " << page << " of the book";
    EXPECT_EQ(page_says("designSpread"), std::to_string(page - 1) + " " + chapter) << trim;
  };
  page_one_on_the_right("the book's own trim");
  int drawn = 1;
  for (const char* trim : {"5.2", "5.5"}) {
    ASSERT_TRUE(focus_on("design-trim"));
    // The list's type-ahead forgets the letters typed into it a moment before.
    std::this_thread::sleep_for(1500ms);
    type(trim);
    ASSERT_TRUE(wait_page("designDrawn", std::to_string(++drawn), 180s));
    page_one_on_the_right(trim);
  }
  shot("design-page-one.png");
  keys("Escape");
  stop();
}

}  // namespace
