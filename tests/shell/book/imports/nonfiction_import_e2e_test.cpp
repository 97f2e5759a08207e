// A history book written in Markdown and made a DOCX by pandoc, imported in the real window under
// a virtual display from an empty home, by real keys: a copy missing a picture is refused with the
// picture named; the whole file comes in with its title block as the book's title and author, its
// preface and acknowledgements as front matter where they stand, its quotation a block quote and
// its captions on their picture and table; its EPUB passes epubcheck and its HTML links every note
// both ways. The fixture's history, imported the same way, marked for the index, given its
// bibliography and exported from the Export panel, is judged by pdftotext, qpdf, epubcheck and
// LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "tests/support/epubcheck.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;
namespace json = sorvel::json;

namespace {

const fs::path kFixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/nonfiction";

const char* kHistory = R"(---
title: The Sound and the Crown
author: Ada Norberg
date: 2026
---

# Preface

Why this book was written.[^why]

# Acknowledgements

Thanks to the archivists.

# The First Tolls

The toll was first taken in 1429.[^a][^b][^c]

> The king shall have of every ship a noble, and the ship shall pass.

![The Sound in 1600](map.png)

: Ships through the Sound

| Year | Ships |
|:-----|------:|
| 1600 | 983   |
| 1650 | 1,412 |

[^why]: See <https://example.org/tolls>.
[^a]: Sound Toll Registers.
[^b]: Ibid.
[^c]: A long note on the registers, their clerks and the ships they counted.
)";

// One red pixel.
const std::string kPixel(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

class NonFictionImport : public WritingRoom {
 protected:
  // The manuscript pandoc makes, and a copy of it whose pictures were lost.
  void write_manuscripts() {
    const fs::path source = dir_ / "source";
    fs::create_directories(source);
    std::ofstream(source / "history.md") << kHistory;
    std::ofstream(source / "map.png", std::ios::binary) << kPixel;
    int status = 0;
    const std::string made =
        run("cd " + quoted(source.string()) + " && pandoc -o ../History.docx history.md && " +
                "cp ../History.docx ../Lost.docx && zip -q -d ../Lost.docx 'word/media/*' 2>&1",
            &status);
    ASSERT_EQ(status, 0) << made;
  }
  // From an empty home: the fixture's history made a DOCX by pandoc, imported from the shelf, and
  // the room open on it. Answers the book's folder (empty when the import did not get that far).
  fs::path history_imported() {
    const fs::path source = dir_ / "source", books = dir_ / "books", docx = dir_ / "History.docx";
    fs::create_directories(source);
    fs::create_directories(books);
    fs::copy_file(kFixture / "history.md", source / "history.md");
    std::ofstream(source / "map.png", std::ios::binary) << kPixel;
    int status = 0;
    const std::string made =
        run("cd " + quoted(source.string()) + " && pandoc -o " + quoted(docx.string()) + " history.md 2>&1",
            &status);
    EXPECT_EQ(status, 0) << made;
    if (status != 0) return {};
    import_to_review(books, docx);
    if (HasFatalFailure() || !focus_on("import-make")) return {};
    keys("Return");
    if (!wait_page("room", "open", 180s) || !wait_title("^The Sound and the Crown — Sorvel$", 120s))
      return {};
    return only_book(books);
  }
  model::Book saved(const fs::path& book) {
    auto read = model::deserialize_book(slurp(book / "book.json"));
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? *read : model::Book{};
  }
  // The chapter TITLE chosen in the binder by keys (STEP, from the open one), the binder keeping
  // the keyboard.
  bool choose_chapter(const std::string& title, const std::string& step = "Down") {
    if (!focus_text()) return false;
    keys("shift+F6");
    if (!wait_focus("LI#")) return false;
    for (int i = 0; i < 5 && page_value("chapter").find(title) == std::string::npos; ++i) {
      keys(step);
      for (int k = 0; k < 20 && page_value("chapter").find(title) == std::string::npos; ++k)
        std::this_thread::sleep_for(100ms);
    }
    return page_value("chapter").find(title) != std::string::npos;
  }
  // The chapter TITLE chosen so and the text given the keyboard there.
  bool open_chapter(const std::string& title, const std::string& step = "Down") {
    if (!choose_chapter(title, step)) return false;
    keys("Return");
    return focus_text();
  }
  // Waits until what SCRIPT answers is no longer `old`, and answers it.
  std::string ask_page_change(const std::string& script, const std::string& old) {
    std::string now = ask_page(script);
    for (int i = 0; i < 50 && now == old; ++i) {
      std::this_thread::sleep_for(100ms);
      now = ask_page(script);
    }
    return now;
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
  std::string pdf_text(const fs::path& book) {
    const fs::path pdf = dir_ / "book.pdf";
    invoke("export_pdf",
           "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + pdf.string() + "\"}");
    return run("pdftotext -layout " + quoted(pdf.string()) + " -");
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

// The chapter of the book titled TITLE (an empty one when there is none).
const model::Chapter& chapter_titled(const model::Book& book, const std::string& title) {
  static const model::Chapter none;
  for (const auto& section : book.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->title == title)
      return *chapter;
  ADD_FAILURE() << "no chapter " << title;
  return none;
}

// A word of a PDF as pdftotext -bbox places it: its page (from 0), its box in points from the
// page's top left, and the page's size.
struct PrintedWord {
  int page = 0;
  double left = 0, top = 0, right = 0, width = 0, height = 0, bottom = 0;
  std::string text;
};

std::vector<PrintedWord> printed_words(const std::string& bbox) {
  std::vector<PrintedWord> words;
  const std::regex page(R"re(<page width="([\d.]+)" height="([\d.]+)")re"),
      word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  int at = -1;
  double width = 0, height = 0;
  std::istringstream lines(bbox);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, page)) {
      ++at;
      width = std::stod(m[1]);
      height = std::stod(m[2]);
    } else if (std::regex_search(line, m, word)) {
      words.push_back(
          {at, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), width, height, std::stod(m[4]), m[5]});
    }
  }
  return words;
}

// The words of one page in reading order, a space between each.
std::string page_text(const std::vector<PrintedWord>& words, int page) {
  std::string text;
  for (const auto& w : words)
    if (w.page == page) text += (text.empty() ? "" : " ") + w.text;
  return text;
}

// The page whose words read PHRASE, or -1.
int page_reading(const std::vector<PrintedWord>& words, const std::string& phrase) {
  const int pages = words.empty() ? 0 : words.back().page + 1;
  for (int page = 0; page < pages; ++page)
    if (page_text(words, page).find(phrase) != std::string::npos) return page;
  return -1;
}

// The words printed on the line of the first word reading FIRST, left to right.
std::vector<PrintedWord> line_of(const std::vector<PrintedWord>& words, const std::string& first) {
  const auto found = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.text == first; });
  std::vector<PrintedWord> line;
  if (found == words.end()) return line;
  for (const auto& w : words)
    if (w.page == found->page && std::abs(w.top - found->top) < 2) line.push_back(w);
  std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
  return line;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string outline_of(const model::Section& section) {
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) return "front " + front->role;
  if (const auto* chapter = std::get_if<model::Chapter>(&section)) return "chapter " + chapter->title;
  if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) return "back " + back->role;
  return "other";
}

}  // namespace

TEST_F(NonFictionImport, AHistoryBookComesInAsItsAuthorWroteIt) {
  if (run("command -v pandoc").empty() || run("command -v zip").empty())
    GTEST_SKIP() << "pandoc or zip missing";
  ASSERT_NO_FATAL_FAILURE(write_manuscripts());
  const fs::path books = dir_ / "books";
  fs::create_directories(books);

  // The copy without its picture: refused, with the picture named.
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-parent"));
  keys("ctrl+a");
  type(books.string());
  ASSERT_TRUE(focus_on("import-manuscript"));
  keys("Return");
  choose_in_dialog("Choose a manuscript", dir_ / "Lost.docx");
  ASSERT_TRUE(wait_page("shelfRefused", "1", 120s)) << slurp(dir_ / "window.log");
  const std::string said = page_value("shelfSaid");
  EXPECT_TRUE(said.starts_with("Lost.docx could not be imported: its picture")) << said;
  EXPECT_NE(said.find("The Sound in 1600"), std::string::npos) << said;
  shot("import-refused-picture.png");
  EXPECT_TRUE(fs::is_empty(books));
  stop();

  ASSERT_NO_FATAL_FAILURE(import_to_review(books, dir_ / "History.docx"));
  shot("import-review-history.png");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Sound and the Crown — Sorvel$", 120s));
  const fs::path book = only_book(books);
  const model::Book made = saved(book);
  EXPECT_EQ(made.metadata.author_name, "Ada Norberg");
  std::vector<std::string> outline;
  for (const auto& section : made.sections) outline.push_back(outline_of(section));
  EXPECT_EQ(outline,
            (std::vector<std::string>{"front preface", "front acknowledgements", "chapter The First Tolls"}))
      << slurp(book / "book.json");
  ASSERT_EQ(made.sections.size(), 3u);
  std::vector<std::string> kinds;
  for (const auto& node : std::get<model::Chapter>(made.sections[2]).nodes)
    kinds.push_back(model::content_node_kind(node));
  EXPECT_EQ(kinds, (std::vector<std::string>{"paragraph", "Footnote", "Footnote", "Footnote", "block_quote",
                                             "image", "Table"}));
  stop();

  // The EPUB: epubcheck finds nothing.
  const fs::path epub = book / "exports" / "history.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + epub.string() +
                            "\",\"targets\":[\"generic\"]}");
  int status = 0;
  const std::string verdict = run(sorvel::test_support::epubcheck_command(epub) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << verdict;
  EXPECT_NE(verdict.find("No errors or warnings detected"), std::string::npos) << verdict;

  // The HTML: each of the four notes is raised, and every link into the page finds its place.
  const fs::path html = book / "exports" / "history.html";
  invoke("export_html",
         "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + html.string() + "\"}");
  const std::string page = slurp(html);
  const std::regex href("href=\"#([^\"]+)\""), id(" id=\"([^\"]+)\"");
  std::set<std::string> ids;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
    ids.insert((*it)[1]);
  int links = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator();
       ++it, ++links)
    EXPECT_TRUE(ids.count((*it)[1])) << "a link to nowhere: " << (*it)[1];
  EXPECT_EQ(links, 8) << page;
  const std::regex raised("<sup id=\"fnref-");
  EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), raised), std::sregex_iterator()), 4)
      << page;
}

// The fixture's history from its DOCX to the files a printer, a store and an editor take: a word
// of the first chapter marked for the index, the bibliography (with its damaged entry) pasted into the
// Sources panel, then the print PDF, the EPUB and the DOCX exported from the Export panel. Each
// chapter's number line prints clear above its title; the ten-column table prints every cell apart
// within the page and its caption on the page of its last row, every note prints at the foot of its
// reference's page with its number (three in a row told apart), the index lists the word; the entry after the
// damaged one and the address in `\url{…}` come in; epubcheck finds nothing; LibreOffice opens the DOCX's
// table as a table, and the DOCX names its title and author.
TEST_F(NonFictionImport, TheHistoryExportsWithNoCellRunTogetherNoNoteOffItsPageAndNoSourceLost) {
  for (const char* tool : {"pandoc", "soffice", "qpdf"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  int status = 0;

  // "Elsinore", the last word of the first chapter's opening line, selected and added to the index.
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home End Left ctrl+shift+Left");
  ASSERT_EQ(selected_text(), "Elsinore");
  keys("Menu");
  ASSERT_TRUE(wait_page("indexMenu", "open"));
  keys("Return");
  ASSERT_TRUE(wait_page("indexDialog", "open"));
  keys("Return");
  ASSERT_TRUE(wait_page("indexMarked", "1"));

  // The bibliography typed into the Sources panel's import box, line by line, and imported.
  keys("ctrl+alt+7");
  ASSERT_TRUE(wait_page("panel", "Sources"));
  ASSERT_TRUE(focus_on("bibliography-text"));
  std::istringstream bib(slurp(kFixture / "sources.bib"));
  for (std::string line; std::getline(bib, line);) {
    if (!line.empty()) type(line);
    keys("Return");
  }
  ASSERT_TRUE(focus_on("Import"));
  keys("Return");
  const fs::path apparatus = book / "apparatus.json";
  for (int i = 0; i < 300 && slurp(apparatus).find("Sound Toll Registers Online") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  shot("nonfiction-bibliography.png");
  const std::string sources = slurp(apparatus);
  for (const char* key : {"kowalski2004", "attman1979", "brandt2011", "registers"})
    EXPECT_NE(sources.find(std::string("\"citekey\": \"") + key + "\""), std::string::npos) << key << sources;
  EXPECT_NE(sources.find("\"url\": \"https://example.org/soundtoll\""), std::string::npos) << sources;
  EXPECT_EQ(sources.find("\\\\url"), std::string::npos) << sources;
  keys("Escape");

  const fs::path pdf = book / "exports/history.pdf", epub = book / "exports/history.epub",
                 word = book / "exports/history.docx";
  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export", 60s));
  ASSERT_TRUE(focus_on("export-pdf"));
  keys("Return");
  save_in_dialog("Export the print PDF", pdf);
  ASSERT_TRUE(wait_page("exported", "pdf", 300s)) << slurp(dir_ / "window.log");
  ASSERT_TRUE(focus_on("export-epub"));
  keys("Return");
  save_in_dialog("Export the EPUB", epub);
  ASSERT_TRUE(wait_page("exported", "epub", 300s)) << slurp(dir_ / "window.log");
  ASSERT_TRUE(focus_on("export-manuscript-kind"));  // Word (DOCX) is the first format
  keys("Tab Return");
  save_in_dialog(R"(Export Word \(DOCX\))", word);  // the title is matched as a pattern
  ASSERT_TRUE(wait_page("exported", "docx", 300s)) << slurp(dir_ / "window.log");
  shot("nonfiction-exported.png");
  stop();
  for (const auto& file : {pdf, epub, word})
    fs::copy_file(file, kShots / ("nonfiction-" + file.filename().string()),
                  fs::copy_options::overwrite_existing);

  // The print PDF.
  const std::string checked = run("qpdf --check " + quoted(pdf.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << checked;
  const auto words = printed_words(run("pdftotext -bbox " + quoted(pdf.string()) + " -"));
  ASSERT_FALSE(words.empty());
  // Each chapter's "CHAPTER N" line stands clear above its title: no word below its top starts
  // before its letters end.
  int openings = 0;
  for (const auto& label : words) {
    if (label.text != "CHAPTER") continue;
    ++openings;
    for (const auto& w : words)
      if (w.page == label.page && w.top > label.top + 1) {
        EXPECT_GE(w.top, label.bottom)
            << "\"" << w.text << "\" prints over CHAPTER on page " << label.page + 1;
      }
  }
  EXPECT_EQ(openings, 2);
  // The table's header and its first row: each cell a word of its own (a header word too long
  // for its column broken with a hyphen), none running into the next, all within the page.
  const std::vector<std::string> headers = {"Yea", "Dut", "Eng", "Dan", "Swe",
                                            "Ger", "Fre", "Spa", "Ita", "Por"},
                                 first_row = {"1600",  "983",   "1,204", "310", "275",
                                              "1,890", "2,410", "1,122", "906", "388"};
  for (const auto& [cells, whole, anchor] :
       {std::tuple{headers, false, "Year"}, std::tuple{first_row, true, "983"}}) {
    const auto line = line_of(words, anchor);
    EXPECT_EQ(line.size(), cells.size()) << anchor << " is not a word of a line of ten cells";
    if (line.size() != cells.size()) continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      EXPECT_TRUE(whole ? line[i].text == cells[i] : line[i].text.starts_with(cells[i])) << line[i].text;
      if (i > 0) {
        EXPECT_LT(line[i - 1].right, line[i].left) << line[i - 1].text << " runs into " << line[i].text;
      }
    }
    EXPECT_LT(line.back().right, line.back().width) << line.back().text << " leaves the page";
  }
  const int last_row = page_reading(words, "1700 1,512"),
            caption = page_reading(words, "Passages of the Sound by flag");
  EXPECT_NE(last_row, -1);
  EXPECT_EQ(caption, last_row) << "the caption stands apart from its table";
  // Each note on the page of its reference, at the foot, with its number; three in a row apart.
  const std::vector<std::pair<std::string, std::string>> notes = {
      {"registers of the Sound. 1", "[1] The registers are read at https://example.org/soundtoll."},
      {"kept three ledgers of it. 2,3,4", "[2] Copenhagen ledger, fol. 12."},
      {"kept three ledgers of it. 2,3,4", "[3] Elsinore ledger, fol. 40."},
      {"kept three ledgers of it. 2,3,4", "[4] The king"},
      {"wrote down what they took. 5", "[5] A long note on the payments"},
      {"each ship flew. 6", "[6] Counted from the registers"}};
  for (const auto& [reference, note] : notes) {
    const int page = page_reading(words, reference);
    EXPECT_NE(page, -1) << reference;
    EXPECT_EQ(page_reading(words, note), page) << note;
    const std::string number = note.substr(0, note.find(' '));
    const auto mark = std::find_if(words.begin(), words.end(),
                                   [&](const auto& w) { return w.page == page && w.text == number; });
    EXPECT_NE(mark, words.end()) << number << " is not on the page of its reference";
    if (mark == words.end()) continue;
    EXPECT_GT(mark->top, 0.6 * mark->height) << number << " is not at the page's foot";
  }
  const int index = page_reading(words, "Index");
  EXPECT_TRUE(index > caption &&
              std::regex_search(page_text(words, index), std::regex(R"(Elsinore,? [0-9ivx]+)")))
      << (index < 0 ? "no index" : page_text(words, index));

  // The EPUB: epubcheck finds nothing; each note is referred to as a note.
  const std::string verdict = run(sorvel::test_support::epubcheck_command(epub) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << verdict;
  EXPECT_NE(verdict.find("No errors or warnings detected"), std::string::npos) << verdict;
  const std::string chapters = run("unzip -p " + quoted(epub.string()) + " '*.xhtml'");
  EXPECT_EQ(count_of(chapters, "epub:type=\"noteref\""), 6u) << chapters;

  // The DOCX: its properties name the book; LibreOffice reads its table as a table of cells.
  const std::string core = run("unzip -p " + quoted(word.string()) + " docProps/core.xml");
  EXPECT_NE(core.find(">The Sound and the Crown</dc:title>"), std::string::npos) << core;
  EXPECT_NE(core.find(">Ada Norberg</dc:creator>"), std::string::npos) << core;
  const fs::path office = dir_ / "office";
  fs::create_directories(office);
  const std::string converted = run(
      "cd " + quoted(office.string()) + " && HOME=" + quoted((office / "home").string()) +
          " timeout 120 soffice --headless --convert-to html --outdir . " + quoted(word.string()) + " 2>&1",
      &status);
  const std::string html = slurp(office / "history.html");
  ASSERT_FALSE(html.empty()) << converted;
  EXPECT_EQ(count_of(html, "<table"), 1u) << html;
  EXPECT_GE(count_of(html, "<td"), 40u) << "a header and three rows of ten cells";
}

// The imported history given an endnote at the cursor, by Ctrl+Alt+Shift+F and by Insert a block
// → Endnote: its numbered mark stands in the sentence, one Ctrl+Z takes mark and note away, and the
// note prints with its number under its chapter's "Endnotes" (the mark raised in the sentence and
// no second one where the block stands) and is called from its sentence in the EPUB.
TEST_F(NonFictionImport, AnEndnoteInsertedAtTheCursorHasItsMarkThereAndOneUndoTakesBoth) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string cards = "String(document.querySelectorAll('.card[data-kind=\"Endnote\"]').length)",
                    calls = "String(document.querySelectorAll('.noted').length)";
  ASSERT_TRUE(focus_text());
  const std::string calls_before = ask_page(calls);
  keys("ctrl+Home End Left");
  keys("ctrl+alt+shift+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  EXPECT_EQ(ask_page(cards), "1");
  EXPECT_EQ(ask_page(calls), std::to_string(std::stoi(calls_before) + 1));
  ASSERT_TRUE(focus_text());
  keys("ctrl+z");
  for (int i = 0; i < 50 && ask_page(cards) != "0"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page(cards), "0") << "one undo leaves the note";
  EXPECT_EQ(ask_page(calls), calls_before) << "one undo leaves the mark";

  keys("ctrl+Home End Left");
  ASSERT_TRUE(focus_on("Insert a block", "shift+Tab", 5));
  for (int i = 0; i < 16; ++i) keys("Down");  // Endnote, after Footnote
  keys("Return");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Sound Toll Registers, vol. 3.");
  shot("nonfiction-endnote-at-the-cursor.png");
  save_and_wait(book / "book.json");
  stop();

  const model::Book made = saved(book);
  const model::Paragraph* called = nullptr;
  const model::EndnoteNode* note = nullptr;
  for (const auto& section : made.sections) {
    const auto* nodes = std::get_if<model::FrontMatterBlock>(&section)
                            ? &std::get<model::FrontMatterBlock>(section).nodes
                        : std::get_if<model::Chapter>(&section) ? &std::get<model::Chapter>(section).nodes
                                                                : nullptr;
    for (std::size_t i = 0; nodes && i + 1 < nodes->size(); ++i) {
      const auto* n = std::get_if<model::EndnoteNode>(&(*nodes)[i + 1]);
      if (!n) continue;
      called = std::get_if<model::Paragraph>(&(*nodes)[i]);
      note = n;
    }
  }
  ASSERT_TRUE(called && note) << "no endnote after a paragraph: " << slurp(book / "book.json");
  ASSERT_EQ(called->runs.size(), 3u) << slurp(book / "book.json");
  EXPECT_TRUE(called->runs[0].text.ends_with("at Elsinore")) << called->runs[0].text;
  EXPECT_EQ(called->runs[1].text, "1");
  EXPECT_EQ(called->runs[1].endnote_ref, note->id);
  EXPECT_EQ(called->runs[2].text, ".");
  EXPECT_EQ(note->marker, "1");
  EXPECT_EQ(note->content, "Sound Toll Registers, vol. 3.");

  // Printed: the mark in the sentence, raised; the note with its number under "Endnotes".
  const fs::path pdf = dir_ / "endnote.pdf";
  invoke("export_pdf", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + pdf.string() + "\"}");
  const auto words = printed_words(run("pdftotext -bbox " + quoted(pdf.string()) + " -"));
  // pdftotext gives the raised mark as a word of its own, after the word it follows.
  std::size_t at = 0;
  while (at + 2 < words.size() &&
         !(words[at].text == "Elsinore" && words[at + 1].text == "1" && words[at + 2].text == "."))
    ++at;
  ASSERT_LT(at + 2, words.size()) << "no mark between Elsinore and its full stop";
  const PrintedWord &word = words[at], &mark = words[at + 1];
  EXPECT_LT(mark.bottom, word.bottom - 1) << "the mark is not raised";
  EXPECT_LT(mark.bottom - mark.top, word.bottom - word.top) << "the mark is set at the text's size";
  const int endnotes = page_reading(words, "Endnotes [1] Sound Toll Registers, vol. 3.");
  EXPECT_GE(endnotes, mark.page) << "the note with its number under Endnotes";
  EXPECT_EQ(
      count_of(run("pdftotext -layout " + quoted(pdf.string()) + " -"), "Sound Toll Registers, vol. 3."), 1u);
  // The block itself leaves no second "1" on a line of its own under the sentence.
  const auto next =
      std::find_if(words.begin() + at, words.end(), [](const auto& w) { return w.text == "In"; });
  ASSERT_NE(next, words.end());
  const double margin = next->left;  // the next paragraph's first word
  EXPECT_FALSE(std::any_of(words.begin(), words.end(), [&](const auto& w) {
    return w.page == mark.page && w.text == "1" && std::abs(w.left - margin) < 1;
  })) << "a second mark where the note's block stands";

  // The EPUB calls it from its sentence, once, and holds it in the chapter's endnotes.
  const fs::path epub = dir_ / "endnote.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + epub.string() +
                            "\",\"targets\":[\"generic\"]}");
  int status = 0;
  const std::string verdict = run(sorvel::test_support::epubcheck_command(epub) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << verdict;
  const std::string chapters = run("unzip -p " + quoted(epub.string()) + " '*.xhtml'");
  const std::string anchor = "href=\"#en-";
  EXPECT_EQ(count_of(chapters, anchor), 1u) << chapters;
  const std::size_t call = chapters.find(anchor);
  ASSERT_NE(call, std::string::npos);
  EXPECT_NE(chapters.rfind("at Elsinore", call), std::string::npos);
  EXPECT_LT(call - chapters.rfind("at Elsinore", call), 120u) << chapters.substr(call - 200, 300);
  EXPECT_NE(chapters.find("Sound Toll Registers, vol. 3.", call), std::string::npos) << chapters;
}

// The imported history worked on by keys and clicks: its picture's card shows the picture by its
// file's name and offers its looks in words, "More fields" opening to a click; a table cell typed,
// undone and done again shows what the book holds; a table inserted where a table follows takes
// the keys itself; the cover wrap checklist says in words what the printer gets, one count of
// pages throughout; and the shelf counts the words the room counts.
TEST_F(NonFictionImport, TheImportedHistorysCardsChecklistAndCountsShowWhatTheBookHolds) {
  if (run("command -v pandoc").empty()) GTEST_SKIP() << "pandoc missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const model::Book imported = saved(book);
  ASSERT_EQ(imported.assets.size(), 1u) << slurp(book / "book.json");
  const std::string asset_id = imported.assets[0].id, asset_file = imported.assets[0].filename;
  ASSERT_TRUE(focus_text());
  keys("shift+F6");
  ASSERT_TRUE(wait_focus("LI#"));
  const auto select_in_binder = [&](const std::string& title) {
    for (int i = 0; i < 5 && page_value("chapter").find(title) == std::string::npos; ++i) {
      keys("Down");
      for (int k = 0; k < 20 && page_value("chapter").find(title) == std::string::npos; ++k)
        std::this_thread::sleep_for(100ms);
    }
    return page_value("chapter").find(title) != std::string::npos;
  };

  // The picture's card.
  ASSERT_TRUE(select_in_binder("The First Tolls")) << page_value("chapter");
  const std::string card = "document.querySelector('.card[data-kind=\"image\"]')";
  const std::string said = ask_page(card + ".textContent");
  EXPECT_NE(said.find(asset_file), std::string::npos) << said;
  EXPECT_EQ(said.find(asset_id), std::string::npos) << said;
  EXPECT_EQ(ask_page("String([..." + card + ".querySelectorAll('input')].some((i) => i.value.includes('" +
                     asset_id + "')))"),
            "false");
  EXPECT_EQ(ask_page("String(" + card + ".querySelector('.picture-preview').naturalWidth)"), "1");
  const auto opens_to_a_click = [&](const std::string& details) {
    std::istringstream at(
        ask_page("(() => { const r = " + details +
                 ".querySelector('summary').getBoundingClientRect();"
                 " return Math.round(r.left + 20) + ' ' + Math.round(r.top + r.height / 2); })()"));
    int x = 0, y = 0;
    if (!(at >> x >> y)) return false;
    run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
    for (int i = 0; i < 50; ++i) {
      if (ask_page("String(" + details + ".open)") == "true") return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  ask_page("(" + card + ".scrollIntoView({block: 'center'}), '')");
  EXPECT_TRUE(opens_to_a_click(card + ".querySelector('details.more')"));
  shot("nonfiction-history-picture-card.png");
  for (const auto& [key, words] :
       {std::pair{"captionStyle", "—|Italic|Upright"},
        std::pair{"displayStyle", "—|Plain|Photograph|Portrait"},
        std::pair{"borderStyle", "—|No border|A thin line|A shadow|Rounded corners"},
        std::pair{"align", "—|Left|Centred|Right"}})
    EXPECT_EQ(ask_page(std::string("[...document.querySelectorAll('.card[data-kind=\"image\"] [data-key=") +
                       key + "] option')].map((o) => o.textContent).join('|')"),
              words)
        << key;

  // The ten-column table's cell, undone and done again from the text.
  ASSERT_TRUE(focus_text());
  keys("shift+F6");
  ASSERT_TRUE(wait_focus("LI#"));
  ASSERT_TRUE(select_in_binder("Ships by Flag")) << page_value("chapter");
  ASSERT_TRUE(focus_on("Row 1, cell 2"));
  keys("End");
  type("7");
  const std::string cell = "document.querySelector('.card input[aria-label=\"Row 1, cell 2\"]').value";
  EXPECT_EQ(ask_page(cell), "9837");
  keys("F6");
  ASSERT_TRUE(focus_text());
  keys("ctrl+z");
  for (int i = 0; i < 50 && ask_page(cell) != "983"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page(cell), "983");
  keys("ctrl+y");
  for (int i = 0; i < 50 && ask_page(cell) != "9837"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page(cell), "9837");

  // A table inserted after the chapter's first paragraph, where the imported table follows.
  keys("ctrl+Home");
  ASSERT_TRUE(focus_on("Insert a block", "shift+Tab", 5));
  for (int i = 0; i < 14; ++i) keys("Down");  // Table
  keys("Return");
  EXPECT_EQ(
      ask_page(
          "String([...document.querySelectorAll('.card')].indexOf(document.activeElement.closest('.card')))"),
      "0");
  type("Flag");
  save_and_wait(book / "book.json");
  const model::Book worked = saved(book);
  const auto& flags = std::get<model::Chapter>(worked.sections.back()).nodes;
  std::vector<const model::TableBlock*> tables;
  for (const auto& node : flags)
    if (const auto* t = std::get_if<model::TableBlock>(&node)) tables.push_back(t);
  ASSERT_EQ(tables.size(), 2u) << slurp(book / "book.json");
  EXPECT_EQ(tables[0]->headers, std::vector<std::string>{"Flag"});
  EXPECT_EQ(tables[1]->headers.front(), "Year");
  EXPECT_EQ(tables[1]->rows[0][1], "9837");

  // The cover wrap checklist.
  keys("ctrl+alt+6");
  ASSERT_TRUE(wait_page("panel", "Print"));
  ASSERT_TRUE(wait_page("printChecklist", "shown", 120s));
  shot("nonfiction-history-cover-checklist.png");
  const std::string checklist = ask_page("document.querySelector('.print-checklist').textContent");
  for (const char* word : {"tooFewPages", "noArt", "tooNarrow", "noText", "doesNotFit"})
    EXPECT_EQ(checklist.find(word), std::string::npos) << word << " in " << checklist;
  EXPECT_NE(checklist.find("The spine is left blank"), std::string::npos) << checklist;
  std::set<std::string> counts;
  const std::regex pages(R"((\d+) pages(?! or more))");
  for (auto it = std::sregex_iterator(checklist.begin(), checklist.end(), pages);
       it != std::sregex_iterator(); ++it)
    counts.insert((*it)[1]);
  EXPECT_EQ(counts.size(), 1u) << checklist;
  EXPECT_EQ(ask_page("document.querySelector('#cover-wrap-path').value"), "cover-wrap.pdf");
  keys("Escape");

  // One count of words, in the room and on the shelf.
  const std::string counted = invoke("book_counts_for_shelf", "{\"projectPath\":\"" + book.string() + "\"}");
  std::smatch words;
  ASSERT_TRUE(std::regex_search(counted, words, std::regex(R"("words":(\d+),)"))) << counted;
  EXPECT_TRUE(wait_page("bookWords", words[1].str()));
  stop();
  start_on_shelf();
  const std::string shelved = "The Sound and the Crown: " + words[1].str() + " words";
  for (int i = 0; i < 300 && page_value("shelf").find(shelved) == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_NE(page_value("shelf").find("The Sound and the Crown: " + words[1].str() + " words"),
            std::string::npos)
      << page_value("shelf");
  stop();
}

// The imported history's outline, index and sources by keys: a chapter moved in the binder goes back
// with Ctrl+Z there and moves again with Ctrl+Y; a word added to the index and undone leaves no
// index record, Ctrl+Y brings it back; a citation placed from the Sources panel whose source then
// leaves the library is named by the check by its chapter and how it reads, never a raw id, and
// its "Go to" opens the chapter with the citation selected.
TEST_F(NonFictionImport, TheImportedHistorysOutlineIndexAndCitationsUndoAndLeadBack) {
  if (run("command -v pandoc").empty()) GTEST_SKIP() << "pandoc missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string path = json::write_compact(json::Value(book.string()));
  const fs::path apparatus = book / "apparatus.json";
  const auto binder_order = [&](const std::string& first, const std::string& second) {
    const auto in_order = [&] {
      const std::string binder = page_value("binder");
      const std::size_t a = binder.find(first + "@"), b = binder.find(second + "@");
      return a != std::string::npos && b != std::string::npos && a < b;
    };
    for (int i = 0; i < 100 && !in_order(); ++i) std::this_thread::sleep_for(100ms);
    return in_order();
  };

  // The binder's Ctrl+Z and Ctrl+Y.
  ASSERT_TRUE(focus_text());
  keys("shift+F6");
  ASSERT_TRUE(wait_focus("LI#"));
  for (int i = 0; i < 5 && page_value("chapter").find("The First Tolls") == std::string::npos; ++i) {
    keys("Down");
    for (int k = 0; k < 20 && page_value("chapter").find("The First Tolls") == std::string::npos; ++k)
      std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(page_value("chapter").find("The First Tolls"), std::string::npos) << page_value("chapter");
  keys("alt+Down");
  ASSERT_TRUE(binder_order("Ships by Flag", "The First Tolls")) << page_value("binder");
  keys("ctrl+z");
  EXPECT_TRUE(binder_order("The First Tolls", "Ships by Flag")) << page_value("binder");
  keys("ctrl+y");
  EXPECT_TRUE(binder_order("Ships by Flag", "The First Tolls")) << page_value("binder");
  keys("ctrl+z");
  EXPECT_TRUE(binder_order("The First Tolls", "Ships by Flag")) << page_value("binder");

  // "Elsinore", the end of the chapter's opening line, to the index and back out.
  keys("Return");
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home End Left ctrl+shift+Left");
  ASSERT_EQ(selected_text(), "Elsinore");
  keys("Menu");
  ASSERT_TRUE(wait_page("indexMenu", "open"));
  keys("Return");
  ASSERT_TRUE(wait_page("indexDialog", "open"));
  keys("Return");
  ASSERT_TRUE(wait_page("indexMarked", "1"));
  EXPECT_NE(slurp(apparatus).find("\"entry\": \"Elsinore\""), std::string::npos) << slurp(apparatus);
  keys("ctrl+z");
  EXPECT_TRUE(wait_page("indexRecords", "0"));
  EXPECT_EQ(slurp(apparatus).find("\"entry\": \"Elsinore\""), std::string::npos) << slurp(apparatus);
  keys("ctrl+y");
  EXPECT_TRUE(wait_page("indexRecords", "1"));
  EXPECT_NE(slurp(apparatus).find("\"entry\": \"Elsinore\""), std::string::npos) << slurp(apparatus);

  // A citation of the first source of the library, at the end of the line.
  invoke("apparatus_import_sources",
         "{\"projectPath\":" + path +
             ",\"text\":" + json::write_compact(json::Value(slurp(kFixture / "sources.bib"))) + "}");
  keys("End Left");
  keys("ctrl+alt+7");
  ASSERT_TRUE(wait_page("panel", "Sources"));
  ASSERT_TRUE(focus_on("Cite here"));
  keys("Return");
  ASSERT_TRUE(wait_page("citeForm", "1"));
  type("103");
  for (int i = 0; i < 300 && slurp(apparatus).find("\"locator\": \"103\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  keys("Return");
  ASSERT_TRUE(wait_page("cited", "1"));
  keys("Escape");
  save_and_wait(book / "book.json");
  stop();

  // How the citation reads in the text.
  std::string cited;
  for (const auto& section : saved(book).sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section))
      for (const auto& node : chapter->nodes)
        if (const auto* p = std::get_if<model::Paragraph>(&node))
          for (const auto& r : p->runs)
            if (r.citation_ref) cited = r.text;
  ASSERT_FALSE(cited.empty()) << slurp(book / "book.json");

  // Its source gone from the library: the check names the place, and goes there.
  auto stored = json::parse(invoke("apparatus_get", "{\"projectPath\":" + path + "}"));
  ASSERT_TRUE(stored);
  stored->as_object()["sources"] = json::Value(json::Array{});
  invoke("apparatus_save",
         "{\"projectPath\":" + path + ",\"apparatus\":" + json::write_compact(*stored) + "}");
  open(book, "The Sound and the Crown");
  keys("ctrl+alt+7");
  ASSERT_TRUE(wait_page("panel", "Sources"));
  ASSERT_TRUE(focus_on("Check citations and index"));
  keys("Return");
  ASSERT_TRUE(focus_on("Go to"));
  const std::string said = ask_page("document.querySelector('.apparatus-findings').textContent");
  EXPECT_TRUE(said.starts_with("Problem: A citation in 'The First Tolls'")) << said;
  EXPECT_FALSE(std::regex_search(said, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-"))) << said;
  shot("nonfiction-history-citation-check.png");
  keys("Return");
  EXPECT_TRUE(wait_page("chapter", "Chapter 1: The First Tolls"));
  EXPECT_EQ(selected_text(), cited) << "the citation selected";
  stop();
}

// The imported history's notes by keys: a footnote placed at the cursor (Ctrl+Alt+F) prints at the
// foot of its page with its number; the design's "Footnote numbers" chosen through the book counts
// the chapters' notes on from it in print and e-book; an endnote whose card sends it to the notes
// at the end of the book (in words) prints there under "Notes", not at its chapter's end.
TEST_F(NonFictionImport, TheImportedHistorysNotesArePlacedNumberedAndGatheredAsTheAuthorChose) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const fs::path book_json = book / "book.json";
  const auto saved_with = [&](const std::string& text) {
    for (int i = 0; i < 300 && slurp(book_json).find(text) == std::string::npos; ++i) {
      if (i % 20 == 0) keys("ctrl+s");
      std::this_thread::sleep_for(100ms);
    }
    return slurp(book_json).find(text) != std::string::npos;
  };
  ASSERT_TRUE(focus_text());
  keys("shift+F6");
  ASSERT_TRUE(wait_focus("LI#"));
  const auto select_in_binder = [&](const std::string& title) {
    for (int i = 0; i < 5 && page_value("chapter").find(title) == std::string::npos; ++i) {
      keys("Down");
      for (int k = 0; k < 20 && page_value("chapter").find(title) == std::string::npos; ++k)
        std::this_thread::sleep_for(100ms);
    }
    return page_value("chapter").find(title) != std::string::npos;
  };

  // A footnote at the end of the first chapter's opening sentence.
  ASSERT_TRUE(select_in_binder("The First Tolls")) << page_value("chapter");
  keys("Return");
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Sound Toll Registers, vol. 2.");

  // Numbered through the book.
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design"));
  ASSERT_TRUE(focus_on("design-noteNumbering"));
  keys("Down");
  EXPECT_TRUE(saved_with("\"noteNumbering\": \"continuous\""));
  keys("Escape");

  // An endnote at the end of the last chapter, sent to the end of the book from its card.
  ASSERT_TRUE(focus_text());
  keys("shift+F6");
  ASSERT_TRUE(wait_focus("LI#"));
  ASSERT_TRUE(select_in_binder("Ships by Flag")) << page_value("chapter");
  keys("Return");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End");
  ASSERT_TRUE(focus_on("Insert a block", "shift+Tab", 5));
  for (int i = 0; i < 16; ++i) keys("Down");  // Endnote, after Footnote
  keys("Return");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Passage dues, vol. 3.");
  const std::string card = "document.querySelector('.card[data-kind=\"Endnote\"]')";
  EXPECT_EQ(ask_page("[..." + card + ".querySelectorAll('[data-key=placement] option')]" +
                     ".map((o) => o.textContent).join('|')"),
            "—|At the end of its chapter|In the notes at the end of the book");
  ASSERT_TRUE(focus_on("More fields"));
  keys("Return Tab Tab");  // opened; past the note's formatted text to where it is gathered
  ASSERT_TRUE(wait_focus("SELECT#"));
  keys("Down Down");
  shot("nonfiction-history-endnote-placement.png");
  EXPECT_TRUE(saved_with("\"placement\": \"book_end\"")) << slurp(book_json);
  save_and_wait(book_json);
  stop();

  const fs::path pdf = dir_ / "notes.pdf";
  invoke("export_pdf", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + pdf.string() + "\"}");
  const auto words = printed_words(run("pdftotext -bbox " + quoted(pdf.string()) + " -"));
  // Its number at its page's foot, and the chapter's notes counted on from it.
  const int page = page_reading(words, "first taken at Elsinore 2 .");
  EXPECT_NE(page, -1) << page_text(words, page_reading(words, "first taken at"));
  EXPECT_EQ(page_reading(words, "[2] Sound Toll Registers, vol. 2."), page);
  const auto foot = std::find_if(words.begin(), words.end(),
                                 [&](const auto& w) { return w.page == page && w.text == "[2]"; });
  ASSERT_NE(foot, words.end());
  EXPECT_GT(foot->top, 0.6 * foot->height) << "the note is not at the page's foot";
  EXPECT_NE(page_reading(words, "kept three ledgers of it. 3,4,5"), -1);
  EXPECT_NE(page_reading(words, "[7] Counted from the registers"), -1);
  // The endnote at the back under "Notes", after the last chapter's words.
  const int last = page_reading(words, "Fewer ships came under the Dutch flag");
  const int notes = page_reading(words, "Notes [1] Passage dues, vol. 3.");
  EXPECT_GT(notes, last) << (notes < 0 ? "no Notes page" : page_text(words, notes));
  EXPECT_EQ(page_reading(words, "Endnotes"), -1);

  // The e-book: the same numbers, and the endnote on its notes page.
  const fs::path epub = dir_ / "notes.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + epub.string() +
                            "\",\"targets\":[\"generic\"]}");
  const std::string chapters = run("unzip -p " + quoted(epub.string()) + " '*.xhtml'");
  const std::size_t counted = chapters.find("Counted from the registers");
  ASSERT_NE(counted, std::string::npos);
  EXPECT_NE(chapters.substr(counted > 200 ? counted - 200 : 0, 200).find(">7<"), std::string::npos);
  EXPECT_NE(run("unzip -p " + quoted(epub.string()) + " '*endnotes.xhtml'").find("Passage dues, vol. 3."),
            std::string::npos);
}

// The imported history numbers its footnotes through the book (Preface 1, The First Tolls 2-5,
// Ships by Flag 6). A footnote added at the opening of The First Tolls takes 2, its chapter's
// others move up and the next chapter's 6 moves up to 7 with them: no number is stored twice,
// which the print would show as two notes "6", and print reads 1-7 in order whether the design
// keeps the numbers as written or counts them through the book.
TEST_F(NonFictionImport, ANoteAddedInABookNumberedThroughRepeatsNoNumberALaterChapterHolds) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";

  // Two added, then taken back by undo: the next chapter's number goes back with them.
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(focus_text());
    keys("ctrl+Home End Left");
    keys("ctrl+alt+f");
    ASSERT_TRUE(wait_focus("TEXTAREA#"));
  }
  EXPECT_EQ(ask_page(calls), "2,3,4,5,6,7");
  ASSERT_TRUE(focus_text());
  keys("ctrl+z");
  keys("ctrl+z");
  for (int i = 0; i < 50 && ask_page(calls) != "2,3,4,5"; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page(calls), "2,3,4,5");
  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "6") << "undo puts the next chapter's number back";

  // Added for good.
  ASSERT_TRUE(open_chapter("The First Tolls", "Up")) << page_value("chapter");
  keys("ctrl+Home End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Elsinore copy.");
  // Counted through the book in print.
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design"));
  ASSERT_TRUE(focus_on("design-noteNumbering"));
  keys("Down");
  const fs::path book_json = book / "book.json";
  for (int i = 0; i < 300 && slurp(book_json).find("\"noteNumbering\": \"continuous\"") == std::string::npos;
       ++i) {
    if (i % 20 == 0) keys("ctrl+s");
    std::this_thread::sleep_for(100ms);
  }
  keys("Escape");
  save_and_wait(book_json);
  stop();
  const model::Book made = saved(book);
  const auto markers = [](const model::Chapter& chapter) {
    std::vector<std::string> out;
    for (const auto& node : chapter.nodes)
      if (const auto* note = std::get_if<model::FootnoteNode>(&node)) out.push_back(note->marker);
    return out;
  };
  EXPECT_EQ(markers(chapter_titled(made, "The First Tolls")),
            (std::vector<std::string>{"2", "3", "4", "5", "6"}));
  EXPECT_EQ(markers(chapter_titled(made, "Ships by Flag")), (std::vector<std::string>{"7"}));
  const auto& tolls = chapter_titled(made, "The First Tolls");
  const auto* opening = std::get_if<model::Paragraph>(&tolls.nodes[0]);
  ASSERT_TRUE(opening && opening->runs.size() == 3u) << slurp(book_json);
  EXPECT_EQ(opening->runs[1].text, "2");

  // Print, counted through the book and then as written: each note once, in reading order.
  std::string json = slurp(book_json);
  const std::string continuous = "\"noteNumbering\": \"continuous\"";
  ASSERT_NE(json.find(continuous), std::string::npos) << json;
  for (const char* numbering : {"continuous", "as written"}) {
    if (std::string(numbering) == "as written") {
      json.replace(json.find(continuous), continuous.size(), "\"noteNumbering\": \"\"");
      std::ofstream(book_json, std::ios::binary | std::ios::trunc) << json;
    }
    const std::string printed = flat(pdf_text(book));
    for (const char* note : {"[1] The registers are read at", "[2] Elsinore copy.", "[3] Copenhagen ledger",
                             "[4] Elsinore ledger", "[5] The king", "[6] A long note on the payments",
                             "[7] Counted from the registers"})
      EXPECT_EQ(count_of(printed, note), 1u) << numbering << ": " << note << "\n" << printed;
    for (const char* number : {"[6]", "[7]"})
      EXPECT_EQ(count_of(printed, number), 1u) << numbering << ": " << number;
  }
}

namespace {

// The footnote numbers of the book's sections in reading order, section by section.
std::vector<std::vector<std::string>> footnote_markers(const model::Book& book) {
  std::vector<std::vector<std::string>> out;
  for (const auto& section : book.sections) {
    const auto* front = std::get_if<model::FrontMatterBlock>(&section);
    const auto* chapter = std::get_if<model::Chapter>(&section);
    if (!front && !chapter) continue;
    out.emplace_back();
    for (const auto& node : front ? front->nodes : chapter->nodes)
      if (const auto* note = std::get_if<model::FootnoteNode>(&node)) out.back().push_back(note->marker);
  }
  return out;
}

}  // namespace

// A footnote added at the opening of The First Tolls moves the next chapter's 6 to 7; its card
// then removed (not undone) numbers the chapter's others back down to 2-5 in the same step, and
// the next chapter's back to 6: no number twice, none left out.
TEST_F(NonFictionImport, ANoteRemovedAfterTheOthersMovedUpLeavesNoNumberTwice) {
  if (run("command -v pandoc").empty()) GTEST_SKIP() << "pandoc missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  keys("ctrl+Home End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  ASSERT_TRUE(focus_on("Remove", "shift+Tab", 6)) << page_value("focus");
  keys("space");
  const std::string cards = "document.querySelectorAll('.card[data-kind=\"Footnote\"]').length";
  for (int i = 0; i < 50 && ask_page(cards) != "4"; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(ask_page(cards), "4");
  // The notes after the one removed move down one, and the next chapter's with them.
  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "6");
  save_and_wait(book / "book.json");
  stop();
  EXPECT_EQ(footnote_markers(saved(book)),
            (std::vector<std::vector<std::string>>{{"1"}, {}, {"2", "3", "4", "5"}, {"6"}}));
}

// A note's card chosen by a click on its head, then a letter typed: the letter goes into the text
// after the card, and the note and its call stay.
TEST_F(NonFictionImport, ALetterTypedOverAClickedNoteCardGoesIntoTheTextAfterIt) {
  if (run("command -v pandoc").empty()) GTEST_SKIP() << "pandoc missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  const std::string card = "document.querySelector('.card[data-kind=\"Footnote\"]')";
  const std::string count = "document.querySelectorAll('.card[data-kind=\"Footnote\"]').length + ' ' + "
                            "document.querySelectorAll('.noted').length";
  const std::string before = ask_page(count);
  ask_page("(" + card + ".scrollIntoView({block: 'center'}), '')");
  std::istringstream at(ask_page("(() => { const r = " + card + ".querySelector('.card-head strong')"
                                 ".getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' ' + "
                                 "Math.round(r.top + r.height / 2); })()"));
  int x = 0, y = 0;
  ASSERT_TRUE(at >> x >> y);
  run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  for (int i = 0; i < 50 && ask_page("String(" + card + ".classList.contains('selected'))") != "true"; ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_EQ(ask_page("String(" + card + ".classList.contains('selected'))"), "true");
  const std::string next = "(" + card + ".nextElementSibling?.textContent ?? '')";
  const std::string after = ask_page(next);
  type("y");
  for (int i = 0; i < 50 && ask_page(next) == after; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page(count), before);
  EXPECT_EQ(ask_page(next).substr(0, 1), "y") << ask_page(next);
}

// The imported history's Acknowledgements have no note and stand between the Preface's 1 and The
// First Tolls' 2-5 (Ships by Flag 6). A footnote added there took 7, a number above all the book
// holds, printed "as written" among the 2s; it takes 2, the later notes move up one in the same
// step (the room shows them so), one undo puts every number back, and print, EPUB and DOCX show
// each note once with the room's number.
TEST_F(NonFictionImport, ANoteAddedToANotelessSectionBetweenChaptersTakesTheNextNumberNotOneAboveAll) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  using Markers = std::vector<std::vector<std::string>>;
  const Markers imported{{"1"}, {}, {"2", "3", "4", "5"}, {"6"}};
  ASSERT_EQ(footnote_markers(saved(book)), imported);
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";

  // Added, then taken back by one undo.
  ASSERT_TRUE(open_chapter("Acknowledgements", "Up")) << page_value("chapter");
  keys("ctrl+End Left");  // before the full stop
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  EXPECT_EQ(ask_page(calls), "2");
  ASSERT_TRUE(focus_text());
  keys("ctrl+z");
  for (int i = 0; i < 50 && !ask_page(calls).empty(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page(calls), "");
  keys("ctrl+s");
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "2,3,4,5") << "one undo puts the later chapters' numbers back";
  save_and_wait(book / "book.json");
  EXPECT_EQ(footnote_markers(saved(book)), imported);

  // Added for good.
  ASSERT_TRUE(open_chapter("Acknowledgements", "Up")) << page_value("chapter");
  keys("ctrl+End Left");  // before the full stop
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Rigsarkivet, Copenhagen.");
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "3,4,5,6");
  save_and_wait(book / "book.json");
  stop();
  const model::Book made = saved(book);
  EXPECT_EQ(footnote_markers(made), (Markers{{"1"}, {"2"}, {"3", "4", "5", "6"}, {"7"}}));
  const auto* ledgers = std::get_if<model::Paragraph>(&chapter_titled(made, "The First Tolls").nodes[1]);
  ASSERT_TRUE(ledgers) << slurp(book / "book.json");
  std::string called;
  for (const auto& run : ledgers->runs)
    if (run.footnote_ref) called += run.text;
  EXPECT_EQ(called, "345") << "the calls show their notes' new numbers";

  // Print: each note once, at its foot with the room's number.
  const std::string printed = flat(pdf_text(book));
  for (const char* note : {"[1] The registers are read at", "[2] Rigsarkivet, Copenhagen.",
                           "[3] Copenhagen ledger", "[4] Elsinore ledger", "[5] The king",
                           "[6] A long note on the payments", "[7] Counted from the registers"})
    EXPECT_EQ(count_of(printed, note), 1u) << note << "\n" << printed;
  EXPECT_EQ(count_of(printed, "Rigsarkivet"), 1u);

  // The e-book: the new note's call reads 2 and the last chapter's 7.
  const fs::path epub = dir_ / "notes.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + epub.string() +
                            "\",\"targets\":[\"generic\"]}");
  const std::string xhtml = run("unzip -p " + quoted(epub.string()) + " '*.xhtml'");
  const auto called_before = [&](const std::string& text, const std::string& number) {
    const std::size_t at = xhtml.find(text);
    return at != std::string::npos &&
           xhtml.substr(at > 300 ? at - 300 : 0, 300).find(">" + number + "<") != std::string::npos;
  };
  EXPECT_EQ(count_of(xhtml, "Rigsarkivet, Copenhagen."), 1u) << xhtml;
  EXPECT_TRUE(called_before("Rigsarkivet, Copenhagen.", "2")) << xhtml;
  EXPECT_TRUE(called_before("Counted from the registers", "7")) << xhtml;

  // Word numbers its notes in the order the text calls them: pandoc reads them back so.
  const fs::path docx = dir_ / "notes.docx";
  invoke("export_docx",
         "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + docx.string() + "\"}");
  const std::string word = flat(run("pandoc -t plain --wrap=none " + quoted(docx.string())));
  EXPECT_EQ(count_of(word, "Rigsarkivet, Copenhagen."), 1u) << word;
  EXPECT_NE(word.find("[2] Rigsarkivet, Copenhagen."), std::string::npos) << word;
  EXPECT_NE(word.find("[7] Counted from the registers"), std::string::npos) << word;
}

// The toolbar's Insert a block → Footnote, chosen from its list by keys (the kinds passed on the
// way inserting nothing), places the note at the cursor in the imported history's first chapter:
// its mark there, the note right after the paragraph, and no other block.
TEST_F(NonFictionImport, InsertABlockFootnotePutsItsMarkAtTheCursor) {
  if (run("command -v pandoc").empty()) GTEST_SKIP() << "pandoc missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::size_t blocks = chapter_titled(saved(book), "The First Tolls").nodes.size();
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  keys("ctrl+Home End Left");
  ASSERT_TRUE(focus_on("Insert a block", "shift+Tab", 5));
  // Footnote is the fifteenth kind after the list's first line; the arrows pass the others by.
  for (int i = 0; i < 15; ++i) keys("Down");
  keys("Return");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Elsinore copy.");
  save_and_wait(book / "book.json");
  stop();
  const model::Book made = saved(book);
  const model::Chapter& tolls = chapter_titled(made, "The First Tolls");
  ASSERT_EQ(tolls.nodes.size(), blocks + 1) << slurp(book / "book.json");
  const auto* paragraph = std::get_if<model::Paragraph>(&tolls.nodes[0]);
  const auto* note = std::get_if<model::FootnoteNode>(&tolls.nodes[1]);
  ASSERT_TRUE(paragraph && note) << slurp(book / "book.json");
  ASSERT_EQ(paragraph->runs.size(), 3u);
  EXPECT_TRUE(paragraph->runs[0].text.ends_with("at Elsinore")) << paragraph->runs[0].text;
  EXPECT_EQ(paragraph->runs[1].footnote_ref, note->id);
  EXPECT_EQ(paragraph->runs[2].text, ".");
  ASSERT_EQ(note->content.size(), 1u);
  EXPECT_EQ(note->content[0].text, "Elsinore copy.");
}

// Under Chicago notes a citation from the Sources panel stands in the imported history's sentence
// as a mark, never as its note's words pasted there; the PDF prints its number there and the note
// at the foot, and under author-date the same citation reads "(Kowalski 2004, 103)" a space after
// its word. Ctrl+Z takes the citation away with its record, Ctrl+Y brings both back.
TEST_F(NonFictionImport, ACitationIsAMarkSetByTheStyleAndOneUndoTakesItsRecordAway) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  invoke("apparatus_import_sources",
         "{\"projectPath\":" + json::write_compact(json::Value(book.string())) +
             ",\"text\":" + json::write_compact(json::Value(slurp(kFixture / "sources.bib"))) + "}");
  ASSERT_NO_FATAL_FAILURE(set_style(book, "chicago-note"));
  const fs::path book_json = book / "book.json", apparatus = book / "apparatus.json";
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  keys("ctrl+Home End Left");
  keys("ctrl+alt+7");
  ASSERT_TRUE(wait_page("panel", "Sources"));
  ASSERT_TRUE(focus_on("Cite here"));  // of the first source, Kowalski's
  keys("Return");
  ASSERT_TRUE(wait_page("citeForm", "1"));
  type("103");
  for (int i = 0; i < 300 && slurp(apparatus).find("\"locator\": \"103\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  keys("Return");
  ASSERT_TRUE(wait_page("cited", "1"));
  shot("nonfiction-citation.png");
  save_and_wait(book_json);

  model::Book made = saved(book);
  const auto* paragraph = std::get_if<model::Paragraph>(&chapter_titled(made, "The First Tolls").nodes[0]);
  ASSERT_TRUE(paragraph);
  ASSERT_EQ(paragraph->runs.size(), 3u) << slurp(book_json);
  EXPECT_EQ(paragraph->runs[1].text, "*");
  ASSERT_TRUE(paragraph->runs[1].citation_ref);
  EXPECT_EQ(slurp(book_json).find("Baltic Grain Trade"), std::string::npos) << "no note words in the text";

  // Its number in the sentence and its note under that number, whatever the chapter's other notes.
  std::string text = flat(pdf_text(book));
  std::smatch called;
  ASSERT_TRUE(std::regex_search(text, called, std::regex(R"(taken at Elsinore ?(\d+) ?\.)"))) << text;
  EXPECT_NE(text.find("[" + called[1].str() +
                      "] Jan Kowalski, The Baltic Grain Trade (Gdańsk: Harbour Press, 2004), 103."),
            std::string::npos)
      << text;
  ASSERT_NO_FATAL_FAILURE(set_style(book, "chicago-author-date"));
  text = flat(pdf_text(book));
  EXPECT_NE(text.find("taken at Elsinore (Kowalski 2004, 103)."), std::string::npos) << text;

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
  made = saved(book);
  paragraph = std::get_if<model::Paragraph>(&chapter_titled(made, "The First Tolls").nodes[0]);
  ASSERT_TRUE(paragraph && paragraph->runs.size() == 3u) << slurp(book_json);
  EXPECT_EQ(paragraph->runs[1].text, " (Kowalski, 2004, p. 103)");
  EXPECT_EQ(paragraph->runs[1].citation_ref, id);
}

// Words typed at the opening of The First Tolls, then a note added in the Preface: the chapter's
// numbers move up, and Ctrl+Z there still takes the words back (its undo was thrown away, so an
// accidental deletion could not be undone once a note went in before it). A note then added in
// The First Tolls, the Preface's undone first and The First Tolls' after it, leaves the imported
// numbers with none twice, and print shows each note once under its own number.
TEST_F(NonFictionImport, ANoteAddedInAnEarlierChapterKeepsALaterChaptersUndo) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";
  const std::string opening = "document.querySelector('.chapter-text p')?.textContent ?? ''";
  const std::string cards = "String(document.querySelectorAll('.card[data-kind=\"Footnote\"]').length)";
  // Ctrl+Z in the text until the page answers SCRIPT with WANTED (a change may be more than one step).
  const auto undo_until = [&](const std::string& script, const std::string& wanted) {
    for (int press = 0; press < 6 && ask_page(script) != wanted; ++press) {
      if (!focus_text()) return;
      keys("ctrl+z");
      for (int i = 0; i < 20 && ask_page(script) != wanted; ++i) std::this_thread::sleep_for(100ms);
    }
  };

  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  keys("ctrl+Home");
  type("Herring first. ");
  for (int i = 0; i < 50 && ask_page(opening).find("Herring") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_EQ(ask_page(opening), "Herring first. The toll was first taken at Elsinore.");

  ASSERT_TRUE(open_chapter("Preface", "Up")) << page_value("chapter");
  keys("ctrl+Home End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Sound dues.");
  EXPECT_EQ(ask_page(calls), "1,2");

  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "3,4,5,6");
  undo_until(opening, "The toll was first taken at Elsinore.");
  EXPECT_EQ(ask_page(opening), "The toll was first taken at Elsinore.") << "Ctrl+Z took the typing back";
  EXPECT_EQ(ask_page(calls), "3,4,5,6");

  // A note here too, then both undone, the earlier chapter's first.
  ASSERT_TRUE(focus_text());
  keys("ctrl+Home End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Elsinore copy.");
  EXPECT_EQ(ask_page(calls), "3,4,5,6,7");
  ASSERT_TRUE(open_chapter("Preface", "Up")) << page_value("chapter");
  undo_until(calls, "1");
  EXPECT_EQ(ask_page(calls), "1");
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "2,3,4,5,6");
  undo_until(cards, "4");
  EXPECT_EQ(ask_page(calls), "2,3,4,5");
  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "6");

  save_and_wait(book / "book.json");
  stop();
  EXPECT_EQ(footnote_markers(saved(book)),
            (std::vector<std::vector<std::string>>{{"1"}, {}, {"2", "3", "4", "5"}, {"6"}}));
  const std::string printed = flat(pdf_text(book));
  for (const char* note :
       {"[1] The registers are read at", "[2] Copenhagen ledger", "[3] Elsinore ledger", "[4] The king",
        "[5] A long note on the payments", "[6] Counted from the registers"})
    EXPECT_EQ(count_of(printed, note), 1u) << note << "\n" << printed;
  for (const char* gone : {"[7]", "Sound dues", "Elsinore copy", "Herring"})
    EXPECT_EQ(count_of(printed, gone), 0u) << gone;
}

// Ships by Flag's one note removed by its card's Remove, which takes its call "6" with it; a note
// added in The First Tolls then counts 2 to 6, and Ctrl+Z in Ships by Flag brings its note back. It
// came back as "6", a second 6 printed beside The First Tolls' own: it comes back as 7, with its
// call, and print shows each number once.
TEST_F(NonFictionImport,
       ANoteRemovedInALaterChapterAndPutBackAfterAnEarlierChapterTookItsNumberHoldsNoNumberTwice) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";
  const std::string cards = "String(document.querySelectorAll('.card[data-kind=\"Footnote\"]').length)";

  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "6");
  keys("ctrl+Home");
  ASSERT_TRUE(focus_on("Remove", "Tab", 4)) << page_value("focus");
  keys("space");
  for (int i = 0; i < 50 && ask_page(cards) != "0"; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(ask_page(cards), "0");
  EXPECT_EQ(ask_page(calls), "") << "the Remove takes the note's call too";

  ASSERT_TRUE(open_chapter("The First Tolls", "Up")) << page_value("chapter");
  keys("ctrl+Home End Left");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  type("Sound dues.");
  EXPECT_EQ(ask_page(calls), "2,3,4,5,6");

  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  for (int press = 0; press < 4 && ask_page(cards) != "1"; ++press) {
    ASSERT_TRUE(focus_text());
    keys("ctrl+z");
    for (int i = 0; i < 20 && ask_page(cards) != "1"; ++i) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(ask_page(cards), "1");
  EXPECT_EQ(ask_page(calls), "7");

  save_and_wait(book / "book.json");
  stop();
  EXPECT_EQ(footnote_markers(saved(book)),
            (std::vector<std::vector<std::string>>{{"1"}, {}, {"2", "3", "4", "5", "6"}, {"7"}}));
  const std::string printed = flat(pdf_text(book));
  for (const char* number : {"[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]"})
    EXPECT_EQ(count_of(printed, number), 1u) << number << "\n" << printed;
  EXPECT_EQ(count_of(printed, "[7] Counted from the registers"), 1u) << printed;
}

// A note added at "Th|e" in The First Tolls, the chapter chosen again from the binder, and at once
// Ctrl+Home and a word, as a quick author types. The web view's Ctrl+Home that soon after the
// text took the keys read to the editor as the browser's reset on focus, which it undid: the word
// went after the new call ("Th2Now e"). It goes at the start.
TEST_F(NonFictionImport, CtrlHomePressedTheMomentAChapterIsChosenPutsTheWordsAtItsStart) {
  if (run("command -v pandoc").empty()) GTEST_SKIP() << "pandoc missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string opening = "document.querySelector('.chapter-text p')?.textContent ?? ''";
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  keys("ctrl+Home Right Right");
  keys("ctrl+alt+f");
  ASSERT_TRUE(wait_focus("TEXTAREA#"));
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  keys("ctrl+Home");
  type("Now ");
  for (int i = 0; i < 50 && ask_page(opening).find("Now") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ask_page(opening), "Now Th2e toll was first taken at Elsinore.");
}

// The First Tolls chosen again from the binder with its cursor left at "Th|e" (Home, Up) or at the
// second paragraph's start (Page Up), the key pressed with the Return that gives it the keys, then a
// word: each key moves the cursor in the chapter's words, to their start, as it would a moment
// later. The editor read a move to the start that soon after the text took the keys as the web
// view's reset on focus and put the cursor back: the word went where it had been ("ThOne e").
TEST_F(NonFictionImport, HomeUpOrPageUpPressedTheMomentAChapterIsChosenMoveInItsWords) {
  if (run("command -v pandoc").empty()) GTEST_SKIP() << "pandoc missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string opening = "document.querySelector('.chapter-text p')?.textContent ?? ''";
  std::string shown = "The toll was first taken at Elsinore.";
  const std::vector<std::tuple<std::string, std::string, std::string>> rows{
      {"Home", "ctrl+Home Right Right", "One "},
      {"Up", "ctrl+Home Right Right", "Two "},
      {"Prior", "ctrl+Home Down Home", "Three "}};
  for (const auto& [key, place, word] : rows) {
    ASSERT_TRUE(open_chapter("The First Tolls", "Up")) << page_value("chapter");
    keys(place);
    ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
    ASSERT_TRUE(choose_chapter("The First Tolls", "Up")) << page_value("chapter");
    keys("Return " + key);
    type(word);
    const std::string was = shown;
    shown = word + shown;
    EXPECT_EQ(ask_page_change(opening, was), shown) << key;
  }
}

// The imported history with its notes numbered from 8 (the Preface's 8, The First Tolls' 9-12,
// Ships' 13): two notes added at "Th|e" in The First Tolls, one in the Preface that moves them
// past 9, and Ctrl+Z twice in The First Tolls taking its two back. An undo across calls that had
// gained a digit once garbled them and the words ("0,10,11,114,125", "Th0e toll"); here every
// call, card and word comes back whole in the window, the saved book and print.
TEST_F(NonFictionImport, AnUndoAfterAnEarlierChaptersNoteMovedItsCallsPastNineGarblesNoCallNorWord) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  stop();
  model::Book from_eight = saved(book);
  const auto up = [](std::string& number) { number = std::to_string(std::stoi(number) + 7); };
  for (auto& section : from_eight.sections) {
    auto* front = std::get_if<model::FrontMatterBlock>(&section);
    auto* chapter = std::get_if<model::Chapter>(&section);
    if (!front && !chapter) continue;
    for (auto& node : front ? front->nodes : chapter->nodes) {
      if (auto* note = std::get_if<model::FootnoteNode>(&node)) up(note->marker);
      if (auto* paragraph = std::get_if<model::Paragraph>(&node))
        for (auto& piece : paragraph->runs)
          if (piece.footnote_ref) up(piece.text);
    }
  }
  std::ofstream(book / "book.json") << model::write_book(from_eight);
  open(book, "The Sound and the Crown");
  ASSERT_TRUE(wait_page("bookRead", "whole"));

  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";
  const std::string opening = "document.querySelector('.chapter-text p')?.textContent ?? ''";
  const std::string cards = "String(document.querySelectorAll('.card[data-kind=\"Footnote\"]').length)";
  // The keys go the moment the chapter has the keyboard, as a quick author's do.
  const auto add_note = [&](const char* place, const char* shows) {
    ASSERT_TRUE(focus_text());
    keys(place);
    keys("ctrl+alt+f");
    ASSERT_TRUE(wait_focus("TEXTAREA#"));
    EXPECT_EQ(ask_page(opening), shows) << "the note went where the cursor was before the chapter was chosen";
    // A pause after each, as an author's: the undo history would take two quick ones as one change.
    std::this_thread::sleep_for(800ms);
  };

  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "9,10,11,12");
  add_note("ctrl+Home Right Right", "Th9e toll was first taken at Elsinore.");
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  add_note("ctrl+Home Right Right", "Th910e toll was first taken at Elsinore.");
  EXPECT_EQ(ask_page(calls), "9,10,11,12,13,14");
  ASSERT_TRUE(open_chapter("Preface", "Up")) << page_value("chapter");
  add_note("ctrl+Home End Left", "This book follows the toll taken at Elsinore8.");
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "10,11,12,13,14,15");
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(focus_text());
    const std::string before = ask_page(cards);
    keys("ctrl+z");
    for (int i = 0; i < 20 && ask_page(cards) == before; ++i) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(ask_page(calls), "10,11,12,13");
  EXPECT_EQ(ask_page(cards), "4");
  EXPECT_EQ(ask_page(opening), "The toll was first taken at Elsinore.");
  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  EXPECT_EQ(ask_page(calls), "14");

  save_and_wait(book / "book.json");
  stop();
  const model::Book made = saved(book);
  // The new card goes in after its paragraph, before the Preface's own.
  EXPECT_EQ(footnote_markers(made),
            (std::vector<std::vector<std::string>>{{"8", "9"}, {}, {"10", "11", "12", "13"}, {"14"}}));
  std::vector<std::string> tolls_calls;
  for (const auto& node : chapter_titled(made, "The First Tolls").nodes)
    if (const auto* paragraph = std::get_if<model::Paragraph>(&node))
      for (const auto& piece : paragraph->runs)
        if (piece.footnote_ref) tolls_calls.push_back(piece.text);
  EXPECT_EQ(tolls_calls, (std::vector<std::string>{"10", "11", "12", "13"}));
  const std::string printed = flat(pdf_text(book));
  EXPECT_EQ(count_of(printed, "The toll was first taken at Elsinore"), 1u) << printed;
  for (int n = 8; n <= 14; ++n) {
    const std::string number = "[" + std::to_string(n) + "]";
    EXPECT_EQ(count_of(printed, number), 1u) << number << "\n" << printed;
  }
  EXPECT_EQ(count_of(printed, "[15]"), 0u);
}

namespace {

// The ids of the footnotes a chapter holds, and of those its paragraphs call, in reading order.
std::pair<std::vector<std::string>, std::vector<std::string>> notes_and_calls(const model::Chapter& chapter) {
  std::pair<std::vector<std::string>, std::vector<std::string>> out;
  for (const auto& node : chapter.nodes) {
    if (const auto* note = std::get_if<model::FootnoteNode>(&node)) out.first.push_back(note->id);
    if (const auto* paragraph = std::get_if<model::Paragraph>(&node))
      for (const auto& piece : paragraph->runs)
        if (piece.footnote_ref) out.second.push_back(*piece.footnote_ref);
  }
  return out;
}

}  // namespace

// The First Tolls' second paragraph with its three calls and their note cards (Shift+Down)
// copied by Ctrl+C and pasted at the chapter's start by Ctrl+V, then cut by Ctrl+X and pasted at its
// start. The copy and the cut threw in the page and did nothing: the copy now brings the words
// with no second note card and no call without its card, saying so; the cut moves every
// note with its call, and the saved chapter calls each of its notes once.
TEST_F(NonFictionImport, CopyingOrCuttingAPassageWithItsNoteCardsKeepsEachNoteOnceWithItsCall) {
  for (const char* tool : {"pandoc"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";
  const std::string cards = "String(document.querySelectorAll('.card[data-kind=\"Footnote\"]').length)";
  const std::string agree =
      "String(document.querySelector('.chapter-text').textContent.split('No two of them agree').length - 1)";
  const std::string status = "document.querySelector('#status-saved')?.textContent ?? ''";
  const std::string opening = "document.querySelector('.chapter-text > p')?.textContent ?? ''";
  const std::string stray =
      "[...document.querySelectorAll('.chapter-text > p')].map((p) => p.textContent).filter((t) => "
      "/Marker|Remove/.test(t)).join('|')";
  const auto wait_for = [&](const std::string& script, const std::string& wanted) {
    for (int i = 0; i < 50 && ask_page(script) != wanted; ++i) std::this_thread::sleep_for(100ms);
    return ask_page(script);
  };

  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  ASSERT_EQ(ask_page(calls), "2,3,4,5");
  ASSERT_EQ(ask_page(cards), "4");
  // The second paragraph, its three calls and their cards, by the keys an author would press.
  const auto select_passage = [&] {
    std::this_thread::sleep_for(500ms);
    keys("ctrl+Home Down shift+Down shift+Down shift+Down shift+Down");
    std::this_thread::sleep_for(300ms);
  };
  select_passage();
  keys("ctrl+c");
  keys("ctrl+Home");
  keys("ctrl+v");
  EXPECT_EQ(wait_for(agree, "2"), "2") << "the copy brought its words";
  EXPECT_EQ(ask_page(calls), "2,3,4,5");
  EXPECT_EQ(ask_page(cards), "4");
  EXPECT_EQ(ask_page(opening), "In 1429 the clerks kept three ledgers of it. No two of them agree.");
  EXPECT_EQ(ask_page(stray), "") << "a card's form came in as words";
  EXPECT_NE(ask_page(status).find("note calls were left out of the paste"), std::string::npos)
      << ask_page(status);
  keys("ctrl+z");
  EXPECT_EQ(wait_for(agree, "1"), "1");

  ASSERT_TRUE(focus_text());
  select_passage();
  keys("ctrl+x");
  EXPECT_EQ(wait_for(cards, "1"), "1") << "the cut took the passage";
  EXPECT_EQ(ask_page(calls), "5");
  keys("ctrl+Home");
  keys("ctrl+v");
  EXPECT_EQ(wait_for(cards, "4"), "4") << "the cut passage came back with its cards";
  EXPECT_EQ(ask_page(calls), "2,3,4,5");
  EXPECT_EQ(ask_page(agree), "1");

  save_and_wait(book / "book.json");
  stop();
  const auto [notes, called] = notes_and_calls(chapter_titled(saved(book), "The First Tolls"));
  EXPECT_EQ(notes.size(), 4u);
  EXPECT_EQ(called, notes) << "each note called once, in order";
}

// The First Tolls' second paragraph, its words and three calls but not their cards (Home,
// Shift+End), cut by Ctrl+X and pasted at the start of Ships by Flag by Ctrl+V. The cut left
// its three cards calling nothing, and the paste brought the words without a call: the cut now
// takes the cards with it, and the paste puts each note back after its call, numbered there.
TEST_F(NonFictionImport, ACutPassagePastedIntoAnotherChapterTakesItsNotesWithItsCalls) {
  for (const char* tool : {"pandoc"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";
  const std::string cards = "String(document.querySelectorAll('.card[data-kind=\"Footnote\"]').length)";
  const auto wait_for = [&](const std::string& script, const std::string& wanted) {
    for (int i = 0; i < 50 && ask_page(script) != wanted; ++i) std::this_thread::sleep_for(100ms);
    return ask_page(script);
  };

  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  ASSERT_EQ(wait_for(calls, "2,3,4,5"), "2,3,4,5");
  keys("ctrl+Home Down Home shift+End");
  keys("ctrl+x");
  EXPECT_EQ(wait_for(calls, "5"), "5") << "the cut took the passage";
  EXPECT_EQ(wait_for(cards, "1"), "1") << "the cut took its calls' cards";
  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  ASSERT_EQ(wait_for(calls, "6"), "6");
  keys("ctrl+Home ctrl+v");
  EXPECT_EQ(wait_for(cards, "4"), "4") << "the paste brought the cards";
  EXPECT_EQ(ask_page(calls), "6,7,8,9");

  save_and_wait(book / "book.json");
  stop();
  const model::Book made = saved(book);
  const auto [tolls_notes, tolls_calls] = notes_and_calls(chapter_titled(made, "The First Tolls"));
  EXPECT_EQ(tolls_notes.size(), 1u);
  EXPECT_EQ(tolls_calls, tolls_notes) << "no note is left without its call";
  const auto [ships_notes, ships_calls] = notes_and_calls(chapter_titled(made, "Ships by Flag"));
  EXPECT_EQ(ships_notes.size(), 4u);
  EXPECT_EQ(ships_calls, ships_notes) << "each note called once, in order";
  EXPECT_EQ(footnote_markers(made),
            (std::vector<std::vector<std::string>>{{"1"}, {}, {"5"}, {"6", "7", "8", "9"}}));
}

// The Preface's only note cut with its sentence and pasted into Ships by Flag, then the cut taken
// back in the Preface: its note came back under a new identifier while The First Tolls kept the
// numbers it took when the note left ("1,2,3,4" beside the Preface's 1). The later chapters clear
// the note put back, every call keeps its card, and print shows each number once.
TEST_F(NonFictionImport, TheCutOfAChaptersOnlyNoteTakenBackAfterItsPasteElsewhereHoldsNoNumberTwice) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  const std::string calls = "[...document.querySelectorAll('.noted')].map((e) => e.textContent).join(',')";
  const std::string cards = "String(document.querySelectorAll('.card[data-kind=\"Footnote\"]').length)";
  const auto wait_for = [&](const std::string& script, const std::string& wanted) {
    for (int i = 0; i < 50 && ask_page(script) != wanted; ++i) std::this_thread::sleep_for(100ms);
    return ask_page(script);
  };

  ASSERT_TRUE(open_chapter("Preface", "Up")) << page_value("chapter");
  ASSERT_EQ(wait_for(calls, "1"), "1");
  keys("ctrl+Home Down Down End shift+Up shift+Home");  // the second paragraph, from its end over its two
                                                        // lines
  keys("ctrl+x");
  ASSERT_EQ(wait_for(cards, "0"), "0") << "the cut took the note's card";
  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  ASSERT_EQ(wait_for(calls, "5"), "5");
  keys("ctrl+Home ctrl+v");
  ASSERT_EQ(wait_for(cards, "2"), "2") << "the paste brought the card";
  EXPECT_EQ(ask_page(calls), "5,6");
  ASSERT_TRUE(open_chapter("Preface", "Up")) << page_value("chapter");
  keys("ctrl+z");
  EXPECT_EQ(wait_for(calls, "1"), "1") << "Ctrl+Z took the cut back";
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  EXPECT_EQ(wait_for(calls, "2,3,4,5"), "2,3,4,5");
  ASSERT_TRUE(open_chapter("Ships by Flag")) << page_value("chapter");
  EXPECT_EQ(wait_for(calls, "6,7"), "6,7");

  save_and_wait(book / "book.json");
  stop();
  const model::Book made = saved(book);
  EXPECT_EQ(footnote_markers(made),
            (std::vector<std::vector<std::string>>{{"1"}, {}, {"2", "3", "4", "5"}, {"6", "7"}}));
  for (const char* title : {"The First Tolls", "Ships by Flag"}) {
    const auto [notes, called] = notes_and_calls(chapter_titled(made, title));
    EXPECT_EQ(called, notes) << title << ": each note called once, in order";
  }
  std::set<std::string> ids;
  for (const auto& section : made.sections) {
    const auto* front = std::get_if<model::FrontMatterBlock>(&section);
    const auto* chapter = std::get_if<model::Chapter>(&section);
    for (const auto& node : front ? front->nodes : chapter ? chapter->nodes : decltype(chapter->nodes){})
      if (const auto* note = std::get_if<model::FootnoteNode>(&node)) ids.insert(note->id);
  }
  EXPECT_EQ(ids.size(), 7u) << "no note held twice under one identifier";
  const std::string printed = flat(pdf_text(book));
  for (const char* note :
       {"[1] The registers are read at", "[2] Copenhagen ledger", "[5] A long note on the payments",
        "[6] The registers are read at", "[7] Counted from the registers"})
    EXPECT_EQ(count_of(printed, note), 1u) << note << "\n" << printed;
}

// The Elsinore ledger's note in the imported history marked by a sign ("*"), as a book made before
// every new note was numbered holds it, between the 2 and the 4 of one sentence. Under
// "continuous" print numbers it 3; the room shows 3 on its call and its card, where it showed the
// sign, and keeps the sign stored for "As written".
TEST_F(NonFictionImport, ASignMarkedNoteShowsTheNumberPrintGivesItUnderAChosenScheme) {
  for (const char* tool : {"pandoc", "pdftotext"})
    if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
  const fs::path book = history_imported();
  ASSERT_FALSE(book.empty());
  stop();
  const fs::path book_json = book / "book.json";
  auto stored = json::parse(slurp(book_json));
  ASSERT_TRUE(stored);
  std::string id;
  for (auto& section : stored->as_object()["sections"].as_array()) {
    auto& nodes = section.as_object()["nodes"];
    if (!nodes.is_array()) continue;
    for (auto& node : nodes.as_array()) {
      auto& block = node.as_object();
      const json::Value* content = block.find("content");
      if (content && json::write_compact(*content).find("Elsinore ledger") != std::string::npos) {
        id = block["id"].as_string();
        block["marker"] = json::Value("*");
      }
    }
    for (auto& node : nodes.as_array()) {
      json::Value* runs = node.as_object().find("runs");
      if (!runs || !runs->is_array() || id.empty()) continue;
      for (auto& r : runs->as_array()) {
        json::Value* ref = r.as_object().find("footnoteRef");
        if (ref && ref->is_string() && ref->as_string() == id) r.as_object()["text"] = json::Value("*");
      }
    }
  }
  ASSERT_FALSE(id.empty());
  std::ofstream(book_json, std::ios::trunc) << json::write_pretty(*stored);

  open(book, "The Sound and the Crown");
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design"));
  ASSERT_TRUE(focus_on("design-noteNumbering"));
  keys("Down");
  for (int i = 0; i < 100 && slurp(book_json).find("\"noteNumbering\": \"continuous\"") == std::string::npos; ++i) {
    if (i % 20 == 0) keys("ctrl+s");
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(slurp(book_json).find("\"noteNumbering\": \"continuous\""), std::string::npos);
  keys("Escape");
  ASSERT_TRUE(open_chapter("The First Tolls")) << page_value("chapter");
  const std::string sentence =
      "[...document.querySelectorAll('.chapter-text p')].map((p) => p.innerText)"
      ".find((t) => t.includes('three ledgers')) ?? ''";
  EXPECT_NE(ask_page(sentence).find("three ledgers of it.234 No two"), std::string::npos) << ask_page(sentence);
  EXPECT_EQ(ask_page("document.querySelector('.card-printed')?.textContent ?? ''"), "Printed as 3");
  shot("nonfiction-history-sign-marked-note.png");
  stop();

  const std::string printed = flat(pdf_text(book));
  EXPECT_NE(printed.find("three ledgers of it.2,3,4 No two"), std::string::npos) << printed;
  const model::Book made = saved(book);
  const model::Chapter& tolls = chapter_titled(made, "The First Tolls");
  const auto sign = std::find_if(tolls.nodes.begin(), tolls.nodes.end(), [&](const auto& node) {
    const auto* note = std::get_if<model::FootnoteNode>(&node);
    return note && note->id == id;
  });
  ASSERT_NE(sign, tolls.nodes.end());
  EXPECT_EQ(std::get<model::FootnoteNode>(*sign).marker, "*");
}
