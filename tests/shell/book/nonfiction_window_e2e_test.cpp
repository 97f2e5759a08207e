// A non-fiction author's book in the real window under a virtual display, by real keys: notes
// placed at the cursor, citations set by the book's style, and the citation check leading back to
// the place it names. The book is the small history of tests/fixtures/nonfiction.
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

// Ctrl+Alt+F at the cursor (the Edit menu's "Insert a footnote at the cursor", as Insert a block
// → Footnote): the mark stands in the sentence where the cursor was, the note after its paragraph,
// and the PDF prints the note at the foot of the page with its number, not "[*]" in the body.
TEST_F(NonFiction, AFootnoteInsertedAtTheCursorHasItsMarkThereAndPrintsAtThePageFoot) {
  const fs::path book = history_book("Tolls of the Sound");
  open(book, "Tolls of the Sound");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Sound Toll Registers, vol. 2.");
  shot("nonfiction-footnote.png");
  save_and_wait(book / "book.json");
  stop();

  auto saved = model::deserialize_book(slurp(book / "book.json"));
  ASSERT_TRUE(saved);
  const model::Chapter& ledgers = chapter_of(*saved, 0);
  ASSERT_EQ(ledgers.nodes.size(), 2u);
  const auto* paragraph = std::get_if<model::Paragraph>(&ledgers.nodes[0]);
  const auto* note = std::get_if<model::FootnoteNode>(&ledgers.nodes[1]);
  ASSERT_TRUE(paragraph && note);
  ASSERT_EQ(paragraph->runs.size(), 3u);
  EXPECT_EQ(paragraph->runs[0].text, "The clerks at the Sound wrote down every ship that paid its toll");
  EXPECT_EQ(paragraph->runs[1].text, "1");
  EXPECT_EQ(paragraph->runs[1].footnote_ref, note->id);
  EXPECT_EQ(paragraph->runs[2].text, ".");
  EXPECT_EQ(note->marker, "1");
  ASSERT_EQ(note->content.size(), 1u);
  EXPECT_EQ(note->content[0].text, "Sound Toll Registers, vol. 2.");

  const std::string text = pdf_text(book);
  const std::size_t body = text.find("paid its"), foot = text.find("[1] Sound Toll Registers, vol. 2.");
  ASSERT_NE(body, std::string::npos) << text;
  EXPECT_NE(foot, std::string::npos) << text;
  EXPECT_GT(foot, body);
  EXPECT_LT(foot, text.find('\f', body)) << "on the page of its mark";
  EXPECT_EQ(text.find("[*]"), std::string::npos) << text;
  // In the page's lowest fifth, where the foot is (pdftotext -bbox: the page's height, the word's top).
  const std::string boxes = pdf_text(book, "-bbox -f 1 -l 1");
  std::smatch page, word;
  ASSERT_TRUE(std::regex_search(boxes, page, std::regex(R"re(<page width="[\d.]+" height="([\d.]+)")re")))
      << boxes;
  ASSERT_TRUE(std::regex_search(boxes, word, std::regex(R"re(yMin="([\d.]+)"[^>]*>Registers,<)re"))) << boxes;
  EXPECT_GT(std::stod(word[1]), 0.8 * std::stod(page[1]));
}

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

// The design screen's "Footnote numbers" numbers the notes of the whole book: a note added in
// the first chapter, then "1, 2, 3… through the book" chosen, and the print and the e-book count
// the second chapter's notes on from it (2, 3, 4), where "As written" keeps their own 1, 2, 3.
TEST_F(NonFiction, TheDesignsFootnoteNumbersCountThroughTheBookInPrintAndEbook) {
  const fs::path book = history_book("Tolls of the Sound");
  open(book, "Tolls of the Sound");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Sound Toll Registers.");
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design"));
  ASSERT_TRUE(focus_on("design-noteNumbering"));
  keys("Down");
  for (int i = 0;
       i < 300 && slurp(book / "book.json").find("\"noteNumbering\": \"continuous\"") == std::string::npos;
       ++i) {
    if (i % 20 == 0) keys("ctrl+s");
    std::this_thread::sleep_for(100ms);
  }
  shot("nonfiction-note-numbers.png");
  EXPECT_NE(slurp(book / "book.json").find("\"noteNumbering\": \"continuous\""), std::string::npos);
  keys("Escape");
  save_and_wait(book / "book.json");
  stop();

  const std::string text = flat(pdf_text(book));
  EXPECT_NE(text.find("[4] Scanned at"), std::string::npos) << text;
  EXPECT_NE(text.find("busses2,3,4"), std::string::npos) << text;
  const fs::path epub = dir_ / "book.epub";
  invoke("export_epub",
         "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + epub.string() + "\"}");
  // One EPUB a store, each in a folder of its own beside the file asked for.
  const fs::path generic = dir_ / "generic" / "book.epub";
  const std::string chapters = run("unzip -p " + quoted(generic.string()) + " '*.xhtml'");
  const std::size_t note = chapters.find("Scanned at");
  ASSERT_NE(note, std::string::npos) << run("unzip -l " + quoted(generic.string()) + " 2>&1");
  const std::string before = chapters.substr(note > 200 ? note - 200 : 0, std::min<std::size_t>(note, 200));
  EXPECT_NE(before.find(">4<"), std::string::npos) << before;
}

// An endnote from Insert a block: its card offers where the note is gathered in words, and the
// note sent to the end of the book prints in the book's "Notes" at the back, not under an
// "Endnotes" heading at its chapter's end.
TEST_F(NonFiction, AnEndnotesCardSendsItToTheBooksNotesInWordsNotByAStoredCode) {
  const fs::path book = history_book("Tolls of the Sound");
  open(book, "Tolls of the Sound");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End");
  ASSERT_TRUE(focus_on("Insert a block", "shift+Tab", 5));
  for (int i = 0; i < 16; ++i) keys("Down");  // Endnote, after Footnote
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#"));  // its marker
  keys("Tab");
  type("Sound Toll Registers, vol. 3.");
  const std::string card = "document.querySelector('.card[data-kind=\"Endnote\"]')";
  EXPECT_EQ(ask_page("[..." + card + ".querySelectorAll('[data-key=placement] option')]" +
                     ".map((o) => o.textContent).join('|')"),
            "—|At the end of its chapter|In the notes at the end of the book");
  ASSERT_TRUE(focus_on("More fields"));
  keys("Return Tab Tab");  // opened; past the note's formatted text to where it is gathered
  ASSERT_TRUE(wait_focus("SELECT#"));
  keys("Down Down");
  shot("nonfiction-endnote-placement.png");
  for (int i = 0;
       i < 300 && slurp(book / "book.json").find("\"placement\": \"book_end\"") == std::string::npos; ++i) {
    if (i % 20 == 0) keys("ctrl+s");
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(slurp(book / "book.json").find("\"placement\": \"book_end\""), std::string::npos)
      << slurp(book / "book.json");
  stop();

  const std::string text = flat(pdf_text(book));
  const std::size_t last_chapter = text.find("Passages of the Sound by flag"),
                    note = text.find("Sound Toll Registers, vol. 3.");
  EXPECT_NE(note, std::string::npos) << text;
  EXPECT_GT(note, last_chapter) << "the note prints before the book's last chapter ends";
  EXPECT_NE(text.find("Notes", last_chapter), std::string::npos) << text;
  EXPECT_EQ(text.find("Endnotes"), std::string::npos) << text;
  // The e-book's notes page holds it too.
  const fs::path epub = dir_ / "book.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + epub.string() +
                            "\",\"targets\":[\"generic\"]}");
  const std::string notes = run("unzip -p " + quoted(epub.string()) + " '*endnotes.xhtml'");
  EXPECT_NE(notes.find("Sound Toll Registers, vol. 3."), std::string::npos)
      << run("unzip -l " + quoted(epub.string()) + " 2>&1");
}
