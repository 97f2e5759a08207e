// A non-fiction author's book in the real window under a virtual display, by real keys: a footnote
// placed from Insert a block, and citations set by the book's style. The book is the small
// history of tests/fixtures/nonfiction; the imported history's tests are in
// nonfiction_import_e2e_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "json/text.hpp"
#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;
namespace json = sorvel::json;

namespace {

const fs::path kFixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/nonfiction";

class NonFiction : public WritingRoom {
 protected:
  // A new book made by the program, its chapters the fixture's, set in a 6 × 9 in design.
  fs::path history_book(const std::string& title) {
    const fs::path book = new_book(title);
    auto stored = json::parse(slurp(book / "book.json"));
    auto chapters = json::parse(slurp(kFixture / "chapters.json"));
    EXPECT_TRUE(stored && chapters);
    if (!stored || !chapters) return book;
    stored->as_object()["sections"] = std::move(*chapters);
    auto made = model::deserialize_book_value(*stored);
    EXPECT_TRUE(made) << "the fixture is a book: " << (made ? "" : made.error());
    if (!made) return book;
    model::StyleProfile style;
    style.id = "history";
    style.name = "History";
    style.typography.body_font_family = "Gelasio";
    style.typography.heading_font_family = "Gelasio";
    style.typography.base_font_size_pt = 11;
    style.typography.line_height_multiplier = 1.35f;
    style.page_settings.trim_width_in = 6;
    style.page_settings.trim_height_in = 9;
    style.chapter_start_new_page = true;
    made->style_profiles = {style};
    made->active_style_profile_id = style.id;
    std::ofstream(book / "book.json", std::ios::binary | std::ios::trunc) << model::write_book(*made);
    return book;
  }
  // The book's citation style, as the Sources panel saves it.
  void set_style(const fs::path& book, const std::string& style) {
    const std::string path = json::write_compact(json::Value(book.string()));
    auto apparatus = json::parse(invoke("apparatus_get", "{\"projectPath\":" + path + "}"));
    ASSERT_TRUE(apparatus);
    apparatus->as_object()["style"] = json::Value(style);
    invoke("apparatus_save",
           "{\"projectPath\":" + path + ",\"apparatus\":" + json::write_compact(*apparatus) + "}");
  }
  std::string pdf_text(const fs::path& book, const std::string& options = "-layout") {
    const fs::path pdf = dir_ / "book.pdf";
    invoke("export_pdf",
           "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + pdf.string() + "\"}");
    return run("pdftotext " + options + " " + quoted(pdf.string()) + " -");
  }
};

// The text with every run of white space made one space, so that a wrapped line reads on.
std::string flat(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\f';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

const model::Chapter& chapter_of(const model::Book& book, std::size_t index) {
  static const model::Chapter none;
  const auto* chapter =
      index < book.sections.size() ? std::get_if<model::Chapter>(&book.sections[index]) : nullptr;
  EXPECT_NE(chapter, nullptr) << "no chapter at " << index;
  return chapter ? *chapter : none;
}

}  // namespace

// The toolbar's Insert a block → Footnote, chosen from its list by keys (the kinds passed on the
// way inserting nothing), places the note the same way: its mark at the cursor, the note after the
// paragraph, and no other block.
TEST_F(NonFiction, InsertABlockFootnotePutsItsMarkAtTheCursor) {
  const fs::path book = history_book("Tolls of the Sound");
  open(book, "Tolls of the Sound");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End Left");
  ASSERT_TRUE(focus_on("Insert a block", "shift+Tab", 5));
  // Footnote is the fifteenth kind after the list's first line; the arrows pass the others by.
  for (int i = 0; i < 15; ++i) keys("Down");
  keys("Return");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Elsinore copy.");
  save_and_wait(book / "book.json");
  stop();
  auto saved = model::deserialize_book(slurp(book / "book.json"));
  ASSERT_TRUE(saved);
  const model::Chapter& ledgers = chapter_of(*saved, 0);
  ASSERT_EQ(ledgers.nodes.size(), 2u);
  const auto* paragraph = std::get_if<model::Paragraph>(&ledgers.nodes[0]);
  const auto* note = std::get_if<model::FootnoteNode>(&ledgers.nodes[1]);
  ASSERT_TRUE(paragraph && note) << slurp(book / "book.json");
  ASSERT_EQ(paragraph->runs.size(), 3u);
  EXPECT_EQ(paragraph->runs[1].footnote_ref, note->id);
  ASSERT_EQ(note->content.size(), 1u);
  EXPECT_EQ(note->content[0].text, "Elsinore copy.");
}

// Under Chicago notes a citation from the Sources panel stands in the sentence as a mark, never
// as its note's words pasted there; the PDF prints its number there and the note at the foot, and
// under author-date the same citation reads "(Kowalski 2004, 103)" a space after its word. Ctrl+Z
// takes the citation away with its record, Ctrl+Y brings both back.
TEST_F(NonFiction, ACitationIsAMarkSetByTheStyleAndOneUndoTakesItsRecordAway) {
  const fs::path book = history_book("Tolls of the Sound");
  invoke("apparatus_import_sources",
         "{\"projectPath\":" + json::write_compact(json::Value(book.string())) +
             ",\"text\":" + json::write_compact(json::Value(slurp(kFixture / "sources.bib"))) + "}");
  set_style(book, "chicago-note");
  const fs::path book_json = book / "book.json", apparatus = book / "apparatus.json";
  open(book, "Tolls of the Sound");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End Left");
  keys("ctrl+alt+7");
  ASSERT_TRUE(wait_page("panel", "Sources"));
  keys("Tab Return");  // "Cite here" of the first source, Kowalski's
  ASSERT_TRUE(wait_page("citeForm", "1"));
  type("103");
  for (int i = 0; i < 300 && slurp(apparatus).find("\"locator\": \"103\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  keys("Return");
  ASSERT_TRUE(wait_page("cited", "1"));
  shot("nonfiction-citation.png");
  save_and_wait(book_json);

  auto saved = model::deserialize_book(slurp(book_json));
  ASSERT_TRUE(saved);
  const auto* paragraph = std::get_if<model::Paragraph>(&chapter_of(*saved, 0).nodes[0]);
  ASSERT_TRUE(paragraph);
  ASSERT_EQ(paragraph->runs.size(), 3u) << slurp(book_json);
  EXPECT_EQ(paragraph->runs[1].text, "*");
  ASSERT_TRUE(paragraph->runs[1].citation_ref);
  EXPECT_EQ(slurp(book_json).find("Baltic Grain Trade"), std::string::npos) << "no note words in the text";

  std::string text = flat(pdf_text(book));
  EXPECT_NE(text.find("toll1."), std::string::npos) << text;
  EXPECT_NE(text.find("[1] Jan Kowalski, The Baltic Grain Trade (Gdańsk: Harbour Press, 2004), 103."),
            std::string::npos)
      << text;
  set_style(book, "chicago-author-date");
  text = flat(pdf_text(book));
  EXPECT_NE(text.find("toll (Kowalski 2004, 103)."), std::string::npos) << text;

  // One Ctrl+Z takes the citation out of the text and its record out of the apparatus.
  const std::string id = *paragraph->runs[1].citation_ref;
  keys("ctrl+z");
  EXPECT_TRUE(wait_page("citationRecords", "0"));
  EXPECT_EQ(slurp(apparatus).find(id), std::string::npos);
  keys("ctrl+y");
  EXPECT_TRUE(wait_page("citationRecords", "1"));
  EXPECT_NE(slurp(apparatus).find(id), std::string::npos);

  // The style chosen in the panel (its first control; author-date now, APA next) shows the citation
  // in the text anew.
  keys("ctrl+alt+7");
  ASSERT_TRUE(wait_page("panel", "Sources"));
  ASSERT_TRUE(wait_focus("SELECT#citation-style"));
  keys("Down");
  ASSERT_TRUE(wait_page("restyled", "1"));
  keys("Escape");
  save_and_wait(book_json);
  stop();
  saved = model::deserialize_book(slurp(book_json));
  ASSERT_TRUE(saved);
  paragraph = std::get_if<model::Paragraph>(&chapter_of(*saved, 0).nodes[0]);
  ASSERT_TRUE(paragraph && paragraph->runs.size() == 3u) << slurp(book_json);
  EXPECT_EQ(paragraph->runs[1].text, " (Kowalski, 2004, p. 103)");
  EXPECT_EQ(paragraph->runs[1].citation_ref, id);
}
