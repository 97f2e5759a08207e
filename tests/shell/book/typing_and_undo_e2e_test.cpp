// Keys and undo in the real window, by real keys and clicks: what is typed into a field and then
// left at once by a click stays in that field, and undo goes back by the steps the author made.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

class Typing : public WritingRoom {
 protected:
  // A new book on disk, opened, with one chapter typed into; answers the book's folder.
  fs::path written_book(const std::string& name, const std::string& text) {
    fs::create_directories(dir_ / "books");
    const fs::path book = project(invoke(
        "create_project", "{\"name\":\"" + name + "\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
    open(book, name);
    keys("ctrl+shift+n F6");
    type(text);
    save_and_wait(book / "book.json");
    return book;
  }
  // The X window of the book's room (its title marked or not while a change is unsaved), for
  // xdotool's pointer.
  std::string window_of(const std::string& name) {
    EXPECT_TRUE(wait_title(name + " — Sorvel$", 30s));
    const std::string found = run(environment() + "xdotool search --name '" + name + " — Sorvel$' | head -1");
    return found.substr(0, found.find('\n'));
  }
  // The box of the focused control ("TAG#ID LABEL@L,T,R,B").
  Box focused_box() {
    Box b;
    const std::string focus = page_value("focus");
    const std::size_t at = focus.rfind('@');
    if (at != std::string::npos)
      std::sscanf(focus.c_str() + at + 1, "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  model::Book saved(const fs::path& book) {
    auto read = model::deserialize_book(slurp(book / "book.json"));
    EXPECT_TRUE(read) << read.error();
    return read ? *read : model::Book{};
  }
};

// The text of a chapter's paragraphs, one line each.
std::string paragraphs(const model::Chapter& chapter) {
  std::string text;
  for (const auto& node : chapter.nodes)
    if (const auto* p = std::get_if<model::Paragraph>(&node)) {
      for (const auto& run : p->runs) text += run.text;
      text += "\n";
    }
  return text;
}

const model::Chapter* first_chapter(const model::Book& book) {
  for (const auto& section : book.sections)
    if (const auto* c = std::get_if<model::Chapter>(&section)) return c;
  return nullptr;
}

}  // namespace

// A chapter's title typed into the inspector and the chapter's text clicked at once, three times:
// each title is whole, and the text holds none of its letters.
TEST_F(Typing, ATitleTypedAndLeftByAClickAtOnceKeepsEveryLetter) {
  const fs::path book = written_book("Longbourn", "The rain came.");
  ASSERT_TRUE(wait_focus("Chapter text"));
  const Box text = focused_box();
  ASSERT_GT(text.right, text.left) << page_value("focus");
  const std::string window = window_of("Longbourn");
  ASSERT_FALSE(window.empty());
  for (const std::string title : {"Netherfield", "Meryton Assembly", "Pemberley"}) {
    keys("F6");
    ASSERT_TRUE(wait_focus("BUTTON#section-kind"));
    keys("Tab");
    ASSERT_TRUE(wait_focus("INPUT#field-"));
    keys("ctrl+a");
    // Typed as fast as the keys go and clicked right after, as one command: the click comes
    // while the window is still taking the keys.
    run(environment() + "xdotool type --delay 1 " + quoted(title) + "; " + environment() +
        "xdotool mousemove --window " + window + " " + std::to_string(text.x(0.9)) + " " +
        std::to_string(text.top + 12) + " click 1");
    ASSERT_TRUE(wait_focus("Chapter text"));
    save_and_wait(book / "book.json");
    const model::Book now = saved(book);
    const model::Chapter* chapter = first_chapter(now);
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->title, title);
    EXPECT_EQ(paragraphs(*chapter), "The rain came.\n");
  }
  stop();
}

// Two paragraphs typed with a pause between them while the page is busy, so that their keys
// reach it together: one Ctrl+Z takes back the second only.
TEST_F(Typing, APauseInTypingEndsAnUndoStepWhenTheKeysComeLate) {
  const fs::path book = written_book("Rosings", "The first paragraph stays.");
  const pid_t page = web_process();
  ASSERT_GT(page, 0) << "no page process under the window";
  kill(page, SIGSTOP);  // as busy as a long count: the keys wait for it
  type(" It rained.");
  keys("Return");
  std::this_thread::sleep_for(1500ms);  // the author stops to think
  type("The second goes.");
  kill(page, SIGCONT);
  save_and_wait(book / "book.json");
  keys("ctrl+z");
  save_and_wait(book / "book.json");
  const model::Book now = saved(book);
  const model::Chapter* chapter = first_chapter(now);
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(paragraphs(*chapter), "The first paragraph stays. It rained.\n\n");
  stop();
}

// A Replace all over the book, then another chapter opened: Ctrl+Z there still takes it back in
// every chapter.
TEST_F(Typing, AReplaceAllOverTheBookIsTakenBackFromAnotherChapter) {
  const fs::path book = written_book("Hunsford", "The lamp was lit.");
  keys("ctrl+shift+n F6");
  type("The lamp went out.");
  save_and_wait(book / "book.json");
  keys("ctrl+shift+f");
  type("lamp");
  ASSERT_TRUE(wait_page("findCount", "2 matches"));
  // Past the scope, the count and the two arrows to the replacement, then "Replace all".
  keys("Tab Tab Tab Tab");
  type("candle");
  keys("Tab Tab Return");
  ASSERT_TRUE(wait_page("findCount", "Replaced 2"));
  keys("Escape");
  // To the outline, up to the first chapter, into its text.
  keys("shift+F6");
  ASSERT_TRUE(wait_focus("LI#"));
  keys("Up Return");
  ASSERT_TRUE(wait_focus("Chapter text"));
  keys("ctrl+z");
  save_and_wait(book / "book.json");
  const std::string saved_text = slurp(book / "book.json");
  EXPECT_EQ(saved_text.find("candle"), std::string::npos) << saved_text;
  EXPECT_NE(saved_text.find("The lamp was lit."), std::string::npos) << saved_text;
  EXPECT_NE(saved_text.find("The lamp went out."), std::string::npos) << saved_text;
  stop();
}
