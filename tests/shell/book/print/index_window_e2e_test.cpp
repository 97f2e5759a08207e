// The index in the real window under a virtual display, from an empty home and by real keys: a
// word of the text selected, "Add to the index" from the text's context menu, its term and
// sub-entry taken in the dialog; the apparatus keeps the term, the words carry it, and the PDF's
// index lists the page they print on.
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

class IndexWindow : public WritingRoom {
 protected:
  bool wait_file_has(const fs::path& file, const std::string& text) {
    for (int i = 0; i < 600 && slurp(file).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    return slurp(file).find(text) != std::string::npos;
  }
};

}  // namespace

TEST_F(IndexWindow, AWordSelectedInTheTextIsMarkedForTheIndexAndThePdfListsItsPage) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("Toll Book"));
  const fs::path book = dir_ / "home" / "Sorvel" / "Toll-Book.bookproj";
  // A design, which the PDF needs.
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design", 180s));
  ASSERT_TRUE(focus_on("design-classic-fiction"));
  keys("Return");
  ASSERT_TRUE(wait_page("design", "classic-fiction"));
  keys("Escape");
  keys("ctrl+shift+n F6");
  type("The toll was paid at Elsinore by every ship.");
  // "Elsinore" selected from the keyboard, then the text's context menu.
  keys("End ctrl+Left ctrl+Left ctrl+Left ctrl+Left ctrl+shift+Right");
  keys("Menu");
  ASSERT_TRUE(wait_page("indexMenu", "open")) << "no context menu for the selected words";
  shot("index-menu.png");
  keys("Return");
  ASSERT_TRUE(wait_page("indexDialog", "open"));
  // The term starts as the selected words; a sub-entry is typed below it.
  keys("Tab");
  type("toll station");
  shot("index-dialog.png");
  keys("Return");
  ASSERT_TRUE(wait_page("indexMarked", "1"));
  save_and_wait(book / "book.json");

  const std::string apparatus = slurp(book / "apparatus.json");
  EXPECT_NE(apparatus.find("\"entry\": \"Elsinore\""), std::string::npos) << apparatus;
  EXPECT_NE(apparatus.find("\"subentry\": \"toll station\""), std::string::npos) << apparatus;
  ASSERT_TRUE(wait_file_has(book / "book.json", "\"indexRef\"")) << slurp(book / "book.json");
  // Only the selected word carries the mark.
  const std::string saved = slurp(book / "book.json");
  const auto ref = saved.find("\"indexRef\"");
  const auto word = saved.rfind("\"text\"", ref);
  EXPECT_NE(saved.find("\"text\": \"Elsinore\"", word == std::string::npos ? 0 : word), std::string::npos)
      << saved;
  stop();

  // The printed index: its term with the page the word printed on, the sub-entry beneath it.
  const fs::path pdf = dir_ / "toll.pdf";
  invoke("export_pdf", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + pdf.string() + "\"}");
  int status = 0;
  const std::string text = run("pdftotext -layout " + quoted(pdf.string()) + " - 2>&1", &status);
  ASSERT_EQ(status, 0) << text;
  const auto index = text.rfind("Index");
  ASSERT_NE(index, std::string::npos) << text;
  const std::string listed = text.substr(index);
  // The chapter's first page is page 1; the sub-entry stands under its term.
  const auto term = listed.find("Elsinore");
  EXPECT_NE(term, std::string::npos) << listed;
  EXPECT_NE(listed.find("toll station, 1", term == std::string::npos ? 0 : term), std::string::npos)
      << listed;
}
