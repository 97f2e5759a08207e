// An imported manuscript made into a book an author could sell, in the real window at 1280 × 800
// by real keys, from an empty home: an EPUB that pandoc makes of a short novel with a cover, a
// description, an imprint before its first chapter and chapter titles that are only Roman
// numerals. The review lets the author settle what the book is before it is made; the book keeps
// the cover and the description, the imprint is front matter, and the numerals are not printed
// twice, neither in the EPUB nor in the print PDF. Then, in the room, a section's kind passed on
// the way by the arrows is not applied. (The package's reading takes its title, creator,
// language and description; the review shows them for the author to settle.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

class ImportedBook : public WritingRoom {
 protected:
  model::Book saved(const fs::path& book) {
    auto read = model::deserialize_book(slurp(book / "book.json"));
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? *read : model::Book{};
  }
  struct Point {
    int x = 0, y = 0;
  };
  // The outline's entries, where the page shows them.
  std::vector<Point> binder() {
    std::vector<Point> points;
    std::istringstream entries(page_value("binder"));
    for (std::string entry; std::getline(entries, entry, '|');) {
      Point p;
      if (std::sscanf(entry.c_str() + entry.rfind('@') + 1, "%d,%d", &p.x, &p.y) == 2) points.push_back(p);
    }
    return points;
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
  // The middle of the n-th of the four kinds in the open list's box.
  static Point option(const Box& list, int n) {
    return {list.x(0.5), list.top + (list.bottom - list.top) * (2 * n + 1) / 8};
  }
  // The ids of the stored paragraphs whose text begins with PREFIX, in the book's order.
  std::vector<std::string> ids_of(const fs::path& book, const std::string& prefix) {
    std::vector<std::string> ids;
    const auto walk = [&](const auto& self, const json::Value& sections) -> void {
      if (!sections.is_array()) return;
      for (const json::Value& section : sections.as_array()) {
        if (const json::Value* nodes = section.find("nodes"); nodes && nodes->is_array()) {
          for (const json::Value& block : nodes->as_array()) {
            std::string text;
            if (const json::Value* runs = block.find("runs"); runs && runs->is_array())
              for (const json::Value& run : runs->as_array()) text += run["text"].as_string();
            if (text.starts_with(prefix)) ids.push_back(block["id"].as_string());
          }
        }
        if (const json::Value* inner = section.find("sections")) self(self, *inner);
      }
    };
    walk(walk, (*json::parse(slurp(book / "book.json")))["sections"]);
    return ids;
  }
  // The comment marks in the text, each as the start of its paragraph and the words it marks.
  std::string comment_marks() {
    return ask_page(
        "Array.from(document.querySelectorAll('.comment-mark')).map((e) => "
        "e.closest('.chapter-text > *').textContent.slice(0, 16) + ': ' + e.textContent).join(' | ')");
  }
  void click(Point p) {
    run(environment() + "xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
        " click 1");
  }
};

// The novel as pandoc's EPUB: its cover, author, description and sections.
fs::path novel_epub(const fs::path& dir) {
  const fs::path cover = dir / "cover.png", markdown = dir / "harbour.md",
                 epub = dir / "The Harbour Light.epub";
  int status = 0;
  const std::string drawn =
      run("convert -size 600x900 gradient:navy-gold " + quoted(cover.string()), &status);
  EXPECT_EQ(status, 0) << drawn;
  std::ofstream(markdown) << "---\ntitle: The Harbour Light\nauthor: Mara Quill\n"
                             "description: A keeper's daughter keeps the light through one winter.\n---\n\n"
                             "# Imprint\n\nThis edition is dedicated to the public domain.\n\n"
                             "# I\n\nThe light turned over the water all night.\n\n"
                             "# II\n\nMorning came grey across the harbour.\n\n"
                             "# III\n\nThe boats went out before the storm.\n";
  const std::string made = run("pandoc -f markdown -t epub3 --epub-cover-image=" + quoted(cover.string()) +
                                   " -o " + quoted(epub.string()) + " " + quoted(markdown.string()),
                               &status);
  EXPECT_EQ(status, 0) << made;
  return epub;
}

// The same novel as a DOCX that pandoc makes of it, under a file name that says nothing ("pp").
fs::path novel_docx(const fs::path& dir) {
  const fs::path markdown = dir / "harbour.md", docx = dir / "pp.docx";
  std::ofstream(markdown) << "---\ntitle: The Harbour Light\nauthor: Mara Quill\n---\n\n"
                             "# Imprint\n\nThis edition is dedicated to the public domain.\n\n"
                             "# I\n\nThe light turned over the water all night.\n\n"
                             "# II\n\nMorning came grey across the harbour.\n\n"
                             "# III\n\nThe boats went out before the storm.\n";
  int status = 0;
  const std::string made = run(
      "pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(markdown.string()), &status);
  EXPECT_EQ(status, 0) << made;
  return docx;
}

// The long novel of the fixtures as pandoc makes its EPUB: a title page, 52 chapters, then a
// colophon (which pandoc marks as back matter) and an uncopyright (which pandoc marks as front
// matter, though it follows the chapters).
fs::path long_novel_epub(const fs::path& dir) {
  const fs::path markdown = dir / "novel.md", epub = dir / "The Lighthouse Keeper's Daughter.epub";
  std::ofstream(markdown) << slurp(fs::path(SORVEL_SOURCE_DIR) /
                                   "tests/fixtures/novel/the-lighthouse-keepers-daughter.md")
                          << "\n\n# Colophon {epub:type=colophon}\n\nSet in a plain face.\n\n"
                             "# Uncopyright {epub:type=copyright-page}\n\n"
                             "This edition is dedicated to the public domain.\n";
  int status = 0;
  const std::string out = run(
      "pandoc -f markdown -t epub3 -o " + quoted(epub.string()) + " " + quoted(markdown.string()), &status);
  EXPECT_EQ(status, 0) << out;
  return epub;
}

// The lines of one page of a PDF as pdftotext reads them, trimmed, without empty ones.
std::vector<std::string> page_lines(const fs::path& pdf, int page) {
  const std::string n = std::to_string(page);
  std::istringstream text(run("pdftotext -f " + n + " -l " + n + " " + quoted(pdf.string()) + " -"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    const auto begin = line.find_first_not_of(" \t\f"), end = line.find_last_not_of(" \t\f\r");
    if (begin != std::string::npos) lines.push_back(line.substr(begin, end - begin + 1));
  }
  return lines;
}

int page_count(const fs::path& pdf) {
  const std::string info = run("pdfinfo " + quoted(pdf.string()));
  const auto at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

bool only_of(const std::string& line, std::string_view letters) {
  return !line.empty() && line.find_first_not_of(letters) == std::string::npos;
}
// A page number: arabic digits, or the front matter's lower-case roman numerals.
bool is_folio(const std::string& line) { return only_of(line, "0123456789") || only_of(line, "ivxlc"); }
// A chapter's number spelt as its title.
bool is_roman_numeral(const std::string& line) { return only_of(line, "IVXLC"); }

// What a print of the novel must be to sell: its title page names the book and its author once
// and carries no folio; page 1, the first chapter, stands on a right-hand page (an odd page of the
// file); each chapter, counted from the first after the imprint, is headed by its number once
// ("CHAPTER 1", never with "I" beside it). Answers the first chapter's page.
int expect_sellable_print(const fs::path& pdf, const std::string& trim) {
  SCOPED_TRACE(trim);
  const std::vector<std::string> first = page_lines(pdf, 1);
  EXPECT_EQ(std::count(first.begin(), first.end(), "Mara Quill-Hart"), 1) << joined(first);
  EXPECT_EQ(std::count(first.begin(), first.end(), "Mara Quill"), 0)
      << "the manuscript's own title page kept the name put right in the review:\n"
      << joined(first);
  EXPECT_EQ(std::count(first.begin(), first.end(), "The Harbour Light"), 1) << joined(first);
  for (const auto& line : first)
    EXPECT_FALSE(is_folio(line)) << "the title page carries a folio:\n" << joined(first);
  std::vector<std::string> openings;
  int opening = 0;
  for (int page = 2; page <= page_count(pdf); ++page) {
    const std::vector<std::string> lines = page_lines(pdf, page);
    const auto number = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.starts_with("CHAPTER "); });
    if (number == lines.end()) continue;
    if (openings.empty()) {
      opening = page;
      EXPECT_EQ(page % 2, 1) << "page 1 is page " << page << " of the file, a left-hand page";
      EXPECT_EQ(lines.back(), "1") << joined(lines);
    }
    openings.push_back(*number);
    for (const auto& line : lines)
      EXPECT_FALSE(is_roman_numeral(line)) << "page " << page << " shows its number twice:\n"
                                           << joined(lines);
  }
  EXPECT_EQ(openings, (std::vector<std::string>{"CHAPTER 1", "CHAPTER 2", "CHAPTER 3"}));
  return opening;
}

}  // namespace

TEST_F(ImportedBook, TheReviewSettlesTheBookAndItKeepsItsCover) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  const fs::path epub = novel_epub(dir_);

  ASSERT_NO_FATAL_FAILURE(import_to_review(books, epub));
  shot("import-review-choices.png");
  fits("the import review");
  // The imprint, read as the first chapter (after the title page pandoc writes), is made front
  // matter by its first letter; the description comes from the package, and the author's name is
  // corrected.
  ASSERT_TRUE(focus_on("import-kind-1", "shift+Tab"));
  keys("f");
  EXPECT_EQ(ask_page("document.getElementById('import-description').value"),
            "A keeper\u2019s daughter keeps the light through one winter.");
  ASSERT_TRUE(focus_on("import-author", "shift+Tab"));
  keys("ctrl+a");
  type("Mara Quill-Hart");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Harbour Light — Sorvel$", 120s));
  const fs::path book = only_book(books);

  const model::Book made = saved(book);
  EXPECT_EQ(made.metadata.author_name, "Mara Quill-Hart");
  EXPECT_EQ(made.metadata.description.value_or(""),
            "A keeper\u2019s daughter keeps the light through one winter.");
  EXPECT_EQ(made.metadata.title, "The Harbour Light");
  ASSERT_TRUE(made.metadata.cover_image_asset_id) << slurp(book / "book.json");
  bool cover_kept = false;
  for (const auto& asset : made.assets) {
    if (asset.id == *made.metadata.cover_image_asset_id)
      cover_kept = fs::is_regular_file(book / "assets" / asset.filename);
  }
  EXPECT_TRUE(cover_kept) << "the cover is not among the book's pictures";
  ASSERT_EQ(made.sections.size(), 5u) << slurp(book / "book.json");
  EXPECT_TRUE(std::holds_alternative<model::FrontMatterBlock>(made.sections[1])) << slurp(book / "book.json");
  std::vector<std::string> titles;
  for (const auto& section : made.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) titles.push_back(chapter->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"", "", ""}))
      << "a numeral title would print beside its number";

  // The EPUB carries the cover, and epubcheck passes it.
  const fs::path out = book / "exports" / "harbour.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + out.string() +
                            "\",\"targets\":[\"generic\"]}");
  const std::string opf = run("unzip -p " + quoted(out.string()) + " '*.opf'");
  EXPECT_NE(opf.find("cover-image"), std::string::npos) << opf;
  int status = 0;
  const std::string verdict = run(sorvel::test_support::epubcheck_command(out) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << verdict;
  EXPECT_NE(verdict.find("No errors or warnings detected"), std::string::npos) << verdict;

  // The author turns the title page's page number off (a front-matter page carries its folio
  // unless it says otherwise): the outline's first entry, its inspector, and there "Page numbers
  // shown" reached by Tab (under "More fields" while the page says nothing of it) set to "No".
  ASSERT_TRUE(focus_text());
  const std::string before = page_value("chapter");
  keys("shift+F6 Home");
  EXPECT_NE(wait_page_change("chapter", before), before) << "Home did not choose the first entry";
  keys("F6 F6");
  ASSERT_TRUE(wait_focus("BUTTON#section-kind"));
  const std::string where =
      "(() => { const f = document.activeElement; if (f.tagName === 'SUMMARY')"
      " return f.parentElement.open ? 'open' : 'closed'; return f.labels?.[0]?.textContent ?? ''; })()";
  bool reached = false;
  for (int i = 0; i < 40 && !reached; ++i) {
    const std::string at = ask_page(where);
    if (at == "Page numbers shown") {
      reached = true;
    } else if (at == "closed") {
      keys("Return");
    } else {
      const std::string focus = page_value("focus");
      keys("Tab");
      wait_page_change("focus", focus, 10s);
    }
  }
  ASSERT_TRUE(reached) << "Tab never reached \"Page numbers shown\"; the page has " << page_value("focus");
  keys("n");  // "No", found by its first letter
  EXPECT_EQ(ask_page("document.activeElement.value"), "no");
  shot("title-page-numbers-off.png");
  save_and_wait(book / "book.json");
  const model::Book settled = saved(book);
  const auto* title_page = std::get_if<model::FrontMatterBlock>(&settled.sections[0]);
  ASSERT_TRUE(title_page && title_page->role == "title_page") << slurp(book / "book.json");
  EXPECT_EQ(title_page->show_page_number, std::optional<bool>(false)) << slurp(book / "book.json");
  stop();

  // The print: qpdf passes it, the title page has no folio and no chapter opens with its number
  // twice ("CHAPTER 1" over "I").
  const fs::path pdf = book / "exports" / "harbour.pdf";
  invoke("export_pdf", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + pdf.string() + "\"}");
  const std::string checked = run("qpdf --check " + quoted(pdf.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << checked;
  expect_sellable_print(pdf, "the book's own trim");

  // At 6 × 9 and 5.25 × 8 in, set in the book's print settings, the same holds; the title page and
  // the first chapter's opening are drawn for the record.
  const struct {
    double width, height;
    const char* name;
  } trims[] = {{6, 9, "6x9"}, {5.25, 8, "5.25x8"}};
  for (const auto& trim : trims) {
    model::Book trimmed = saved(book);
    trimmed.export_settings.print.page_settings.trim_width_in = trim.width;
    trimmed.export_settings.print.page_settings.trim_height_in = trim.height;
    std::ofstream(book / "book.json", std::ios::trunc) << model::write_book(trimmed);
    const fs::path at = book / "exports" / ("harbour-" + std::string(trim.name) + ".pdf");
    invoke("export_pdf",
           "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + at.string() + "\"}");
    const std::string size = run("pdfinfo " + quoted(at.string()));
    EXPECT_NE(size.find(std::to_string(static_cast<int>(trim.width * 72))), std::string::npos) << size;
    const int opening = expect_sellable_print(at, trim.name);
    const fs::path shots = kShots;
    fs::create_directories(shots);
    for (const auto& [page, what] : {std::pair{1, "title-page"}, std::pair{opening, "chapter-opening"}}) {
      const std::string n = std::to_string(page);
      run("pdftoppm -png -r 90 -singlefile -f " + n + " -l " + n + " " + quoted(at.string()) + " " +
          quoted((shots / ("novel-" + std::string(what) + "-" + trim.name)).string()));
    }
  }
}

// Passing "Part" on the way to "Front matter" by the arrows applies nothing until the choice is
// made with Return: the chapter's text is not split into a chapter of its own.
TEST_F(ImportedBook, AKindPassedByTheArrowsIsNotApplied) {
  const fs::path book = new_book("Passing Kinds");
  open(book, "Passing Kinds");
  keys("ctrl+shift+n F6");  // a chapter, typed into
  type("The keeper lit the lamp.");
  save_and_wait(book / "book.json");
  // From the text to the outline and back, then the inspector, whose first control is the kind.
  keys("shift+F6 F6 F6");
  ASSERT_TRUE(wait_focus("BUTTON#section-kind"));
  keys("Down");  // "Part (a divider page)", passed
  keys("Down");  // "Front matter"
  keys("Return");
  save_and_wait(book / "book.json");
  const model::Book after = saved(book);
  ASSERT_EQ(after.sections.size(), 1u) << slurp(book / "book.json");
  EXPECT_TRUE(std::holds_alternative<model::FrontMatterBlock>(after.sections[0]))
      << slurp(book / "book.json");
  stop();
}

// A section's kind chosen from its list with the mouse, in a book an author imported: a click
// opens the list and a click on a kind chooses it. The page does not stop and reload (which put
// the author back on the shelf), the room stays on the section, and the kind is applied and
// saved. Then the same while the inspector is drawn anew for another section: that section's
// outline entry, the list and a kind clicked at once.
TEST_F(ImportedBook, AKindChosenWithTheMouseKeepsThePageAndTheSection) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  const fs::path epub = novel_epub(dir_);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, epub));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Harbour Light — Sorvel$", 120s));
  const fs::path book = only_book(books);

  // The outline as the review made it: the title page, the imprint (read as a chapter), I, II, III.
  const std::vector<Point> entries = binder();
  ASSERT_EQ(entries.size(), 5u) << page_value("binder");
  // Where the kind's button is (the inspector's first control): the same for every section.
  keys("F6");
  ASSERT_TRUE(wait_focus("BUTTON#section-kind"));
  const Box kind = focused_box();

  click(entries[1]);
  ASSERT_TRUE(wait_page("chapter", "Chapter 1: Imprint"));
  click({kind.x(0.5), kind.y(0.5)});
  ASSERT_TRUE(wait_focus("UL#section-kinds")) << "a click does not open the list";
  shot("section-kind-list.png");
  click(option(focused_box(), 2));  // "Front matter"
  ASSERT_TRUE(wait_page("chapter", "Front matter: Imprint"));
  ASSERT_TRUE(wait_focus("BUTTON#section-kind"));
  save_and_wait(book / "book.json");
  const model::Book chosen = saved(book);
  ASSERT_EQ(chosen.sections.size(), 5u) << slurp(book / "book.json");
  const auto* imprint = std::get_if<model::FrontMatterBlock>(&chosen.sections[1]);
  ASSERT_TRUE(imprint) << slurp(book / "book.json");
  EXPECT_EQ(imprint->title.value_or(""), "Imprint");

  // The last chapter, the list and "Back matter" clicked in one go, while the inspector is drawn
  // anew for that chapter.
  const std::string window = run(environment() + "xdotool search --name 'The Harbour Light' | head -1");
  const Point last = entries[4], list = {kind.x(0.5), kind.y(0.5)};
  run(environment() + "xdotool mousemove --window " + window.substr(0, window.find('\n')) + " " +
      std::to_string(last.x) + " " + std::to_string(last.y) + " click 1 mousemove " + std::to_string(list.x) +
      " " + std::to_string(list.y) + " click 1 sleep 0.5 mousemove " + std::to_string(list.x) + " " +
      std::to_string(kind.bottom + 4 + (kind.bottom - kind.top) * 3 + (kind.bottom - kind.top) / 2) +
      " click 1");
  ASSERT_TRUE(wait_page("chapter", "Back matter: III")) << page_value("chapter");
  save_and_wait(book / "book.json");
  const model::Book after = saved(book);
  ASSERT_EQ(after.sections.size(), 5u) << slurp(book / "book.json");
  EXPECT_TRUE(std::holds_alternative<model::BackMatterBlock>(after.sections[4])) << slurp(book / "book.json");
  EXPECT_TRUE(std::holds_alternative<model::Chapter>(after.sections[3])) << slurp(book / "book.json");

  // One room in one page all along: the page never stopped and reloaded.
  EXPECT_EQ(page_value("roomShown"), "1");
  EXPECT_EQ(slurp(dir_ / "window.log").find("stopped unexpectedly"), std::string::npos)
      << slurp(dir_ / "window.log");
  stop();
}

// The DOCX road: the review shows the title and author of the file's title block (which makes no
// section of its own) and lets the author set them and make the imprint front matter before the
// book is made; the chapters are numbered from the first one after it and keep no title that only
// repeats the number. The book, which the DOCX gives no cover, is given one in Book details, and
// its EPUB carries it.
TEST_F(ImportedBook, ADocxIsTitledAndSettledInTheReview) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  const fs::path docx = novel_docx(dir_);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, docx));
  shot("import-review-docx.png");
  EXPECT_EQ(ask_page("document.getElementById('import-title').value"), "The Harbour Light");
  EXPECT_EQ(ask_page("document.getElementById('import-author').value"), "Mara Quill");
  // The imprint, the first section, made front matter by its letter.
  ASSERT_TRUE(focus_on("import-kind-0", "shift+Tab"));
  keys("f");
  ASSERT_TRUE(focus_on("import-author", "shift+Tab"));
  keys("ctrl+a");
  type("Mara Quill");
  ASSERT_TRUE(focus_on("import-title", "shift+Tab"));
  keys("ctrl+a");
  type("The Harbour Light");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Harbour Light — Sorvel$", 120s));
  const fs::path book = only_book(books);

  const model::Book made = saved(book);
  EXPECT_EQ(made.metadata.title, "The Harbour Light");
  EXPECT_EQ(made.metadata.author_name, "Mara Quill");
  ASSERT_EQ(made.sections.size(), 4u) << slurp(book / "book.json");
  const auto* imprint = std::get_if<model::FrontMatterBlock>(&made.sections[0]);
  ASSERT_TRUE(imprint) << slurp(book / "book.json");
  EXPECT_EQ(imprint->title.value_or(""), "Imprint");
  std::vector<std::string> titles;
  for (const auto& section : made.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) titles.push_back(chapter->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"", "", ""}))
      << "a numeral title would print beside its number";
  // The room opens on the first chapter after the imprint, numbered 1.
  EXPECT_EQ(page_value("chapter"), "Chapter 1") << page_value("binder");

  // The DOCX brings no cover: one is chosen in Book details, and the EPUB carries it.
  const fs::path cover = dir_ / "cover.png";
  int status = 0;
  const std::string drawn =
      run("convert -size 600x900 gradient:navy-gold " + quoted(cover.string()), &status);
  ASSERT_EQ(status, 0) << drawn;
  keys("F10 Return");
  ASSERT_TRUE(wait_focus("BUTTON#book-details"));
  keys("Return");
  ASSERT_TRUE(wait_page("bookCover", "none"));
  ASSERT_TRUE(focus_on("details-cover-choose"));
  keys("Return");
  choose_in_dialog("Choose a picture", cover);
  // The picture is shown in Book details (the room's pictures come through the asset scheme):
  // once it is chosen, the page says whether it could be shown.
  const auto told = [&] {
    const std::string now = page_value("bookCover");
    return now != "none" && now != "chosen";
  };
  for (int i = 0; i < 600 && !told(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(page_value("bookCover"), "shown");
  shot("details-cover-chosen.png");
  keys("Escape");
  save_and_wait(book / "book.json");
  const model::Book covered = saved(book);
  ASSERT_TRUE(covered.metadata.cover_image_asset_id) << slurp(book / "book.json");
  bool kept = false;
  for (const auto& asset : covered.assets)
    if (asset.id == *covered.metadata.cover_image_asset_id)
      kept = fs::is_regular_file(book / "assets" / asset.filename);
  EXPECT_TRUE(kept) << "the cover is not among the book's pictures";
  stop();
  const fs::path out = book / "exports" / "harbour.epub";
  invoke("export_epub", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + out.string() +
                            "\",\"targets\":[\"generic\"]}");
  const std::string opf = run("unzip -p " + quoted(out.string()) + " '*.opf'");
  EXPECT_NE(opf.find("cover-image"), std::string::npos) << opf;
  const std::string verdict = run(sorvel::test_support::epubcheck_command(out) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << verdict;
  EXPECT_NE(verdict.find("No errors or warnings detected"), std::string::npos) << verdict;
}

// A DOCX whose colophon and uncopyright follow its chapters offers them in the review as back
// matter, as an EPUB's are, not as chapters.
TEST_F(ImportedBook, ADocxsColophonAfterItsChaptersIsOfferedAsBackMatter) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  const fs::path markdown = dir_ / "harbour.md", docx = dir_ / "pp.docx";
  std::ofstream(markdown) << "# I\n\nThe light turned over the water all night.\n\n"
                             "# II\n\nMorning came grey across the harbour.\n\n"
                             "# Colophon\n\nSet in a plain face.\n\n"
                             "# Uncopyright\n\nThis edition is dedicated to the public domain.\n";
  int status = 0;
  const std::string made = run(
      "pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(markdown.string()), &status);
  ASSERT_EQ(status, 0) << made;
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, docx));
  EXPECT_EQ(
      ask_page(
          "[...document.querySelectorAll('[id^=import-kind-]')].map((s) => "
          "s.closest('li').textContent.includes('Colophon') || "
          "s.closest('li').textContent.includes('Uncopyright') ? s.value : '').filter(Boolean).join('|')"),
      "back_matter|back_matter");
  shot("import-review-docx-colophon.png");
}

// The review of a long novel: its counts follow a section's kind changed by keys, as the book will
// be made, and its list of sections takes the height the screen has rather than a strip of a few
// rows.
TEST_F(ImportedBook, TheReviewsCountsFollowAKindChangedByKeysAndItsListFillsTheScreen) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, long_novel_epub(dir_)));
  fits("the import review");
  const std::string facts = "document.querySelector('#import-review .review-facts').textContent";
  const std::string before = ask_page(facts);
  EXPECT_EQ(before,
            "52 chapters \u00b7 1 front matter \u00b7 2 back matter \u00b7 0 pictures \u00b7 0 comments.");

  // The rows wholly inside the list's box, itself inside the window.
  const std::string shown =
      "(() => { const list = document.querySelector('#import-review "
      "ol.import-sections').getBoundingClientRect();"
      " const rows = [...document.querySelectorAll('#import-review ol.import-sections > li')];"
      " const seen = rows.filter((row) => { const r = row.getBoundingClientRect();"
      " return r.top >= list.top && r.bottom <= Math.min(list.bottom, innerHeight); });"
      " return `${seen.length} of ${rows.length}`; })()";
  const std::string rows = ask_page(shown);
  int seen = 0, all = 0;
  ASSERT_EQ(std::sscanf(rows.c_str(), "%d of %d", &seen, &all), 2) << rows;
  EXPECT_EQ(all, 55);
  EXPECT_GE(seen, 9) << rows << " rows shown at 1280 \u00d7 800";

  // The last chapter made back matter by its first letter.
  ASSERT_TRUE(focus_on("import-kind-52", "shift+Tab"));
  keys("b");
  std::string after = before;
  for (int i = 0; i < 100 && after == before; ++i) {
    std::this_thread::sleep_for(100ms);
    after = ask_page(facts);
  }
  EXPECT_EQ(after,
            "51 chapters \u00b7 1 front matter \u00b7 3 back matter \u00b7 0 pictures \u00b7 0 comments.");
  // The author sees them change: the counts are in view in the review beside the chosen row.
  EXPECT_EQ(ask_page("(() => { const facts = document.querySelector('#import-review .review-facts')"
                     ".getBoundingClientRect(); const box = document.getElementById('import-review')"
                     ".getBoundingClientRect(); return facts.top >= box.top && facts.bottom <= box.bottom"
                     " ? 'in view' : 'scrolled away'; })()"),
            "in view");
  shot("import-review-long-novel.png");
}

// An EPUB whose colophon and uncopyright follow its chapters, in pages the edition marks as back
// matter, offers them in the review as back matter after the chapters, not as front matter at the
// end.
TEST_F(ImportedBook, AnEpubsColophonAndUncopyrightAfterItsChaptersAreOfferedAsBackMatter) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, long_novel_epub(dir_)));
  // Each row's kind as the review offers it, then its title: "front_matter Title page", ….
  const std::string offered = ask_page(
      "[...document.querySelectorAll('[id^=import-kind-]')].map((s) => `${s.value} ${"
      "s.closest('li').textContent.replace(/^(Chapter|Front matter|Back matter|Leave out)+/, '')"
      ".replace(/ — .*/, '').trim()}`).join('|')");
  std::vector<std::string> rows;
  std::istringstream split(offered);
  for (std::string row; std::getline(split, row, '|');) rows.push_back(row);
  ASSERT_EQ(rows.size(), 55u) << offered;
  EXPECT_EQ(rows[0].substr(0, rows[0].find(' ')), "front_matter") << offered;
  for (std::size_t i = 1; i < 53; ++i) EXPECT_TRUE(rows[i].starts_with("chapter ")) << rows[i];
  EXPECT_EQ(rows[53], "back_matter Colophon");
  EXPECT_EQ(rows[54], "back_matter Uncopyright");
}

// The imported novel exported from the Export panel, then edited and saved several times: back on
// the shelf, its card says it was edited since the export and counts the words the book now holds.
TEST_F(ImportedBook, AShelfCardAfterEditsSinceAnExportSaysSoAndCountsTheWordsNow) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(
      books, fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md"));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  const fs::path book = only_book(books);

  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export"));
  ASSERT_TRUE(focus_on("export-epub"));
  keys("Return");
  save_in_dialog("Export the EPUB", book / "exports" / "novel.epub");
  ASSERT_TRUE(wait_page("exported", "epub", 180s)) << page_value("panelStatus");
  keys("Escape");
  ASSERT_TRUE(focus_text());
  for (int i = 0; i < 5; ++i) {
    keys("ctrl+End");
    type(" The lamp burned on.");
    save_and_wait(book / "book.json");
  }
  keys("End");
  type(" And on.");  // typed, not saved: going back to the shelf saves first
  // The Book menu's "Back to the shelf".
  const std::string before = page_value("shelf");
  keys("F10 Return");
  ASSERT_TRUE(wait_focus("BUTTON#book-details"));
  for (int i = 0; i < 30 && page_value("focus").find("BUTTON#back-to-shelf") == std::string::npos; ++i) {
    const std::string focus = page_value("focus");
    keys("Down");
    wait_page_change("focus", focus, 5s);
  }
  ASSERT_TRUE(wait_focus("BUTTON#back-to-shelf"));
  keys("Return");
  const std::string card = wait_page_change("shelf", before, 60s);
  const std::string counted = invoke("book_counts_for_shelf", "{\"projectPath\":\"" + book.string() + "\"}");
  const std::size_t at = counted.find("\"words\":");
  ASSERT_NE(at, std::string::npos) << counted;
  const long words = std::stol(counted.substr(at + 8));
  EXPECT_NE(card.find(": " + std::to_string(words) + " words \u00b7 "), std::string::npos)
      << card << " (the book holds " << words << " words)";
  EXPECT_NE(card.find("Edited since the last export"), std::string::npos) << card;
  shot("shelf-after-edits.png");
}

// The page docked beside the imported novel's text follows a misspelling put right, by the
// speller's suggestion and by typing: once the page has settled it is the page a fresh docking
// draws of the same text.
TEST_F(ImportedBook, TheDockedPageFollowsASpellingPutRight) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(
      books, fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md"));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_page("spelling", "local"));
  ASSERT_TRUE(focus_text());
  keys("ctrl+End");
  // The page's picture, once no drawing has followed for two seconds.
  const auto settled = [&](const std::string& drawn_before) {
    std::string drawn = wait_page_change("typesetDrawn", drawn_before, 180s);
    for (int i = 0; i < 60; ++i) {
      std::this_thread::sleep_for(2s);
      const std::string now = page_value("typesetDrawn");
      if (now == drawn && page_value("typeset") == "shown") break;
      drawn = now;
    }
    return ask_page(
        "(() => { const s = document.querySelector('.typeset-page img.page')?.src ?? ''; let h = 0;"
        " for (let i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) | 0; return `${s.length}:${h}`; "
        "})()");
  };
  // A fresh docking of the page: closed and docked again.
  const auto redocked = [&] {
    const std::string drawn = page_value("typesetDrawn");
    keys("ctrl+alt+i");
    EXPECT_TRUE(wait_page_change("dock", "Typeset page", 30s) != "Typeset page");
    keys("ctrl+alt+i");
    EXPECT_TRUE(wait_page("dock", "Typeset page"));
    const std::string page = settled(drawn);
    EXPECT_TRUE(focus_text());
    keys("ctrl+End");
    return page;
  };
  keys("ctrl+alt+i");
  ASSERT_TRUE(wait_page("dock", "Typeset page"));
  settled("");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End Return");
  std::string drawn = page_value("typesetDrawn");
  type("They would recieve it.");
  const std::string misspelt = settled(drawn);

  // By the speller: F7 from the paragraph's start, its first suggestion taken.
  drawn = page_value("typesetDrawn");
  keys("Home F7");
  ASSERT_TRUE(wait_page("spellingMenu", "open"));
  ASSERT_TRUE(page_value("spellingSuggestions").starts_with("receive|")) << page_value("spellingSuggestions");
  keys("Return");
  ASSERT_TRUE(wait_page("spellingMenu", "closed"));
  const std::string suggested = settled(drawn);
  EXPECT_NE(suggested, misspelt) << "the page did not follow the suggestion taken";
  EXPECT_EQ(suggested, redocked()) << "the docked page is not the page of the text";

  // By typing: the word misspelt again at the end, its last letters typed over.
  drawn = page_value("typesetDrawn");
  type(" Then recieve");
  const std::string again = settled(drawn);
  drawn = page_value("typesetDrawn");
  keys("BackSpace BackSpace BackSpace BackSpace");
  type("eive");
  const std::string typed = settled(drawn);
  EXPECT_NE(typed, again) << "the page did not follow the letters typed over";
  EXPECT_EQ(typed, redocked()) << "the docked page is not the page of the text";
  shot("docked-page-after-spelling.png");
}

// A paragraph of the imported novel split in two by Return, its second half typed into: the docked
// page outlines the block that holds the cursor, the second half, not the first, whose identity
// the editor's copy of the split still carries.
TEST_F(ImportedBook, TheDockedPageOutlinesTheSecondHalfOfAParagraphSplitByReturn) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(
      books, fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md"));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+i");
  ASSERT_TRUE(wait_page("dock", "Typeset page"));
  ASSERT_TRUE(focus_text());
  // Three words back from the chapter's end, then Return and the new words.
  keys("ctrl+End ctrl+Left ctrl+Left ctrl+Left Return");
  const std::string drawn = page_value("typesetDrawn");
  type("Then she saw it. ");
  std::string outlined;
  wait_page_change("typesetDrawn", drawn, 180s);
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(1s);
    outlined = ask_page("document.querySelector('.typeset-page .ink-box.at-cursor')?.title ?? ''");
    if (page_value("typeset") == "shown" && outlined.starts_with("Then she saw it.")) break;
  }
  EXPECT_TRUE(outlined.starts_with("Then she saw it.")) << "outlined: " << outlined;
  shot("docked-page-after-a-split.png");
}

// A paragraph split by Return keeps the identifier its second half was given at the first save
// through later edits and saves, so a comment made on that half stays on it: marked there alone,
// before and after the book is opened again, and stored with a block the book still has.
TEST_F(ImportedBook, ACommentOnTheSecondHalfOfASplitParagraphKeepsItsBlockThroughLaterSaves) {
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  const fs::path stored = book / "book.json";
  ASSERT_TRUE(focus_text());
  keys("ctrl+End ctrl+Left ctrl+Left ctrl+Left Return");
  type("Then she saw it. ");
  save_and_wait(stored);
  const std::vector<std::string> half = ids_of(book, "Then she saw it.");
  ASSERT_EQ(half.size(), 1u) << slurp(stored);
  keys("ctrl+Home");
  type("Now. ");
  save_and_wait(stored);
  EXPECT_EQ(ids_of(book, "Then she saw it."), half) << "the second half was given a new id at a save";

  keys("ctrl+End shift+Home ctrl+alt+m");
  ASSERT_TRUE(wait_page("dock", "Comments"));
  std::this_thread::sleep_for(1s);
  type("On the second half.");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("comments", "1/0/1"));
  const std::string marked = "Then she saw it.: Then she saw it. keep butter in.";
  for (int i = 0; i < 20 && comment_marks() != marked; ++i) std::this_thread::sleep_for(500ms);
  EXPECT_EQ(comment_marks(), marked);
  keys("ctrl+alt+m");
  ASSERT_TRUE(focus_text());
  // The selection given up before the cursor goes home, so the typing replaces nothing.
  std::this_thread::sleep_for(1s);
  keys("Right");
  std::this_thread::sleep_for(1s);
  keys("ctrl+Home");
  type("More. ");
  save_and_wait(stored);
  EXPECT_EQ(ids_of(book, "Then she saw it."), half);
  const auto comments = *json::parse(slurp(book / "comments.json"));
  ASSERT_EQ(comments["threads"].size(), 1u);
  EXPECT_EQ(comments["threads"][0]["blockId"].as_string(), half[0]);
  shot("comment-on-a-split-half.png");

  ASSERT_TRUE(close_window("the-lighthouse-keepers-daughter — Sorvel"));
  stop();
  open(book, "the-lighthouse-keepers-daughter");
  std::string reopened;
  for (int i = 0; i < 20 && (reopened = comment_marks()) != marked; ++i) std::this_thread::sleep_for(500ms);
  EXPECT_EQ(reopened, marked);
}

// A comment's words moved by the author's edits, words typed before them in their paragraph and
// then a split by Return above them: the comment is stored where the words went, so after the
// book is opened again the same words are marked, not others nor none.
TEST_F(ImportedBook, ACommentFollowsItsWordsThroughTypingBeforeThemAndASplitAfterReopening) {
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  const fs::path stored = book / "book.json";
  ASSERT_TRUE(focus_text());
  keys("ctrl+End shift+ctrl+Left shift+ctrl+Left ctrl+alt+m");
  ASSERT_TRUE(wait_page("dock", "Comments"));
  std::this_thread::sleep_for(1s);
  type("Keep this.");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("comments", "1/0/1"));
  keys("ctrl+alt+m");
  ASSERT_TRUE(focus_text());
  std::this_thread::sleep_for(1s);
  keys("Right");
  std::this_thread::sleep_for(1s);
  const auto thread = [&] { return (*json::parse(slurp(book / "comments.json")))["threads"][0]; };
  const auto block = thread()["blockId"].as_string();
  const auto start = thread()["start"].as_uint();
  // The comments are stored once the book is: a save, then the comment's place as stored when
  // it changed (or as it was).
  const auto save_then_place = [&] {
    const std::string was = slurp(book / "comments.json");
    save_and_wait(stored);
    for (int i = 0; i < 20 && slurp(book / "comments.json") == was; ++i) std::this_thread::sleep_for(500ms);
    return thread();
  };

  const std::string typed = "Inserted words here. ";
  keys("ctrl+End ctrl+Up Home");
  type(typed);
  json::Value place = save_then_place();
  EXPECT_EQ(place["blockId"].as_string(), block);
  EXPECT_EQ(place["start"].as_uint(), start + typed.size()) << "the comment stayed where the words were";

  keys("ctrl+End ctrl+Left ctrl+Left ctrl+Left Return");
  type("Split. ");
  place = save_then_place();
  const std::vector<std::string> half = ids_of(book, "Split. keep butter in.");
  ASSERT_EQ(half.size(), 1u) << slurp(stored);
  EXPECT_EQ(place["blockId"].as_string(), half[0]) << "the comment names the first half";
  EXPECT_EQ(place["start"].as_uint(), 12u);
  EXPECT_EQ(place["end"].as_uint(), 22u);
  const std::string marked = "Split. keep butt: butter in.";
  EXPECT_EQ(comment_marks(), marked);

  ASSERT_TRUE(close_window("the-lighthouse-keepers-daughter — Sorvel"));
  stop();
  open(book, "the-lighthouse-keepers-daughter");
  std::string reopened;
  for (int i = 0; i < 20 && (reopened = comment_marks()) != marked; ++i) std::this_thread::sleep_for(500ms);
  EXPECT_EQ(reopened, marked);
  shot("comment-after-typing-and-a-split.png");
}

// A comment whose words are deleted marks no other words: not the words typed in their place, not
// once the book is opened again; Ctrl+Z gives the words back marked, Ctrl+Y takes them again. Its
// card in the margin keeps its quoted words and says they are gone, and its stored place and
// thread stay as they were.
TEST_F(ImportedBook, ACommentWhoseWordsAreDeletedMarksNoOtherWordsAndKeepsItsCard) {
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  ASSERT_TRUE(focus_text());
  keys("ctrl+End shift+ctrl+Left shift+ctrl+Left ctrl+alt+m");
  ASSERT_TRUE(wait_page("dock", "Comments"));
  std::this_thread::sleep_for(1s);
  type("Which butter?");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("comments", "1/0/1"));
  const auto thread = [&] { return (*json::parse(slurp(book / "comments.json")))["threads"][0]; };
  const json::Value made = thread();
  ASSERT_EQ(made["quote"].as_string(), "butter in.");
  // The marks once they settle on SHOWN, and the cards that say their words are gone, with their quotes.
  const auto marks_become = [&](const std::string& shown) {
    std::string now;
    for (int i = 0; i < 20 && (now = comment_marks()) != shown; ++i) std::this_thread::sleep_for(500ms);
    return now;
  };
  const auto cards_become = [&](const std::string& shown) {
    std::string now;
    for (int i = 0; i < 20; ++i) {
      now = ask_page("document.querySelectorAll('.comment-gone:not([hidden])').length + ' ' + "
                     "Array.from(document.querySelectorAll('.comment-quote')).map((e) => e.textContent).join('|')");
      if (now == shown) break;
      std::this_thread::sleep_for(500ms);
    }
    return now;
  };
  const std::string marked = "The cottage had : butter in.";
  EXPECT_EQ(marks_become(marked), marked);
  EXPECT_EQ(cards_become("0 “butter in.”"), "0 “butter in.”");

  ASSERT_TRUE(focus_text());
  std::this_thread::sleep_for(1s);
  keys("ctrl+End shift+ctrl+Left shift+ctrl+Left BackSpace");
  EXPECT_EQ(marks_become(""), "");
  EXPECT_EQ(cards_become("1 “butter in.”"), "1 “butter in.”");
  keys("ctrl+z");
  EXPECT_EQ(marks_become(marked), marked) << "the words given back are marked again";
  EXPECT_EQ(cards_become("0 “butter in.”"), "0 “butter in.”");
  keys("ctrl+y");
  EXPECT_EQ(marks_become(""), "");
  type("salt fish.");  // as long as the words deleted, where they were
  save_and_wait(book / "book.json");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(comment_marks(), "");
  EXPECT_EQ(cards_become("1 “butter in.”"), "1 “butter in.”");
  shot("comment-words-deleted.png");
  EXPECT_EQ(thread(), made) << "the comment's place and thread as they were made";

  ASSERT_TRUE(close_window("the-lighthouse-keepers-daughter — Sorvel"));
  stop();
  open(book, "the-lighthouse-keepers-daughter");
  keys("ctrl+alt+m");
  ASSERT_TRUE(wait_page("comments", "1/0/1"));
  EXPECT_EQ(cards_become("1 “butter in.”"), "1 “butter in.”");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(comment_marks(), "") << "reopened, no other words are marked";
  EXPECT_EQ(thread(), made);
}

// A comment its manuscript's import could not place on words (one on a heading that became its
// chapter's title is filed at the start of the chapter's first paragraph, on no words): its card
// keeps its quote and says it is on no words of the text, never that its words were deleted, and
// nothing is marked for it; the comment made in the window beside it stays marked on its words.
TEST_F(ImportedBook, ACommentImportedOnNoWordsIsNotSaidToHaveLostThem) {
  const fs::path book = import_novel(dir_ / "books");
  ASSERT_FALSE(book.empty());
  ASSERT_TRUE(focus_text());
  keys("ctrl+End shift+ctrl+Left shift+ctrl+Left ctrl+alt+m");
  ASSERT_TRUE(wait_page("dock", "Comments"));
  std::this_thread::sleep_for(1s);
  type("Which butter?");
  keys("ctrl+Return");
  ASSERT_TRUE(wait_page("comments", "1/0/1"));
  const std::string marked = "The cottage had : butter in.";
  std::string now;
  for (int i = 0; i < 20 && (now = comment_marks()) != marked; ++i) std::this_thread::sleep_for(500ms);
  ASSERT_EQ(now, marked);
  const std::string section =
      (*json::parse(slurp(book / "comments.json")))["threads"][0]["sectionId"].as_string();
  std::string title, first;
  const auto stored = *json::parse(slurp(book / "book.json"));
  for (const auto& s : stored["sections"].as_array()) {
    if (s["id"].as_string() != section) continue;
    title = s["title"].is_string() && !s["title"].as_string().empty() ? s["title"].as_string() : "Chapter";
    first = s["nodes"][0]["id"].as_string();
  }
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(close_window("the-lighthouse-keepers-daughter — Sorvel"));
  stop();
  json::Object imported{
      {"sectionId", json::Value(section)},
      {"blockId", json::Value(first)},
      {"quote", json::Value(title)},
      {"start", json::Value(0)},
      {"end", json::Value(0)},
      {"resolved", json::Value(false)},
      {"messages", json::Array{json::Value(json::Object{{"author", json::Value("Editor Ed")},
                                                        {"text", json::Value("A better title?")},
                                                        {"at", json::Value()}})}}};
  invoke("comment_threads_import", "{\"projectPath\":" + json::write_compact(json::Value(book.string())) +
                                       ",\"comments\":[" + json::write_compact(json::Value(imported)) + "]}");

  open(book, "the-lighthouse-keepers-daughter");
  keys("ctrl+alt+m");
  ASSERT_TRUE(wait_page("comments", "2/0/2"));
  // Each card's quote and the lines it shows about its words.
  const auto cards = [&] {
    return ask_page(
        "Array.from(document.querySelectorAll('.comment-thread')).map((c) => "
        "[c.querySelector('.comment-quote')"
        ".textContent, ...Array.from(c.querySelectorAll('.comment-gone, .comment-no-words'))"
        ".filter((p) => !p.hidden).map((p) => p.textContent)].join(' ')).sort().join(' | ')");
  };
  const std::string shown = "“" + title + "” This comment is not on words of the text. | “butter in.”";
  for (int i = 0; i < 20 && (now = cards()) != shown; ++i) std::this_thread::sleep_for(500ms);
  EXPECT_EQ(now, shown);
  for (int i = 0; i < 20 && (now = comment_marks()) != marked; ++i) std::this_thread::sleep_for(500ms);
  EXPECT_EQ(now, marked) << "only the comment made in the window is marked";
  shot("comment-imported-on-no-words.png");
}

// A paragraph of an imported manuscript long enough to run over pages, the cursor moved into its
// later part by the arrows alone: the docked page turns to the page that holds the cursor there.
TEST_F(ImportedBook, TheDockedPageTurnsWithTheCursorMovedIntoALongParagraphsLaterPage) {
  const fs::path books = dir_ / "books", manuscript = dir_ / "long-paragraph.md";
  fs::create_directories(books);
  {
    const char* words[] = {"the",   "keeper", "climbed", "every", "stair",
                           "while", "winter", "water",   "turned"};
    std::ofstream md(manuscript);
    md << "% The Long Watch\n% A. Tester\n\n# The Long Watch\n\nIt began";
    for (int i = 0; i < 2000; ++i) md << ' ' << words[(i * 7 + i / 9) % 9];
    md << ".\n\nShe slept at last.\n";
  }
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, manuscript));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+i");
  ASSERT_TRUE(wait_page("dock", "Typeset page"));
  ASSERT_TRUE(focus_text());
  // The page once it is drawn and no other drawing follows.
  const auto page_shown = [&] {
    std::string page, drawn;
    for (int i = 0; i < 90; ++i) {
      std::this_thread::sleep_for(1s);
      const std::string now = page_value("typesetDrawn");
      if (page_value("typeset") == "shown" && now == drawn && !page.empty()) break;
      drawn = now;
      page = page_value("typesetPage");
    }
    return page;
  };
  keys("ctrl+Home");
  const std::string first = page_shown();
  ASSERT_FALSE(first.empty());
  std::string down;
  for (int i = 0; i < 70; ++i) down += i ? " Down" : "Down";
  keys(down);
  const std::string later = page_shown();
  EXPECT_GT(std::stoi("0" + later), std::stoi(first)) << "the page stayed where the paragraph began";
  // The page drawn afresh for the cursor, with the panel closed and opened again.
  keys("ctrl+alt+i");
  EXPECT_TRUE(wait_page_change("dock", "Typeset page", 30s) != "Typeset page");
  keys("ctrl+alt+i");
  ASSERT_TRUE(wait_page("dock", "Typeset page"));
  EXPECT_EQ(page_shown(), later) << "the page shown is not the page of the cursor";
  shot("docked-page-in-a-long-paragraph.png");
}
