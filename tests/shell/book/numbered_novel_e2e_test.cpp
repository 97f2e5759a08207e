// The CC0 novel of the fixtures as an author brings it in, in the real window at 1280 × 800 by
// real keys, from an empty home: its chapters titled only by their numbers ("I" … "LII"), as an
// EPUB whose cover is declared only in its package document (no cover page) and which carries a
// description, and as a DOCX under the file name "pp" whose properties name its title, author and
// description. What the manuscript says of itself reaches the review and the book, and a chapter
// known by its number is called by it wherever the author meets it, never "Untitled chapter".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

constexpr int kChapters = 52;
constexpr const char* kDescription = "Wenna Trego keeps the lamp on the Point through one hard winter.";

std::string roman(int n) {
  static const std::pair<int, const char*> steps[] = {{50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"},
                                                      {5, "V"},  {4, "IV"},  {1, "I"}};
  std::string out;
  for (const auto& [value, letters] : steps)
    for (; n >= value; n -= value) out += letters;
  return out;
}

// The novel's text with each chapter's title replaced by its number, without its title block. Each
// chapter's text is given five times, so that a chapter runs past its opening page and its pages
// carry running heads.
std::string numbered_body() {
  std::istringstream novel(
      slurp(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md"));
  std::string out, text;
  int chapter = 0;
  const auto end_chapter = [&] {
    for (int i = 0; i < 5; ++i) out += text;
    text.clear();
  };
  for (std::string line; std::getline(novel, line);) {
    if (line.starts_with("% ")) continue;
    if (line.starts_with("# ")) {
      end_chapter();
      out += "# " + roman(++chapter) + "\n\n";
    } else if (!line.empty()) {
      text += line + "\n\n";
    }
  }
  end_chapter();
  EXPECT_EQ(chapter, kChapters);
  return out;
}

void python(const fs::path& script, const std::string& text, const std::vector<fs::path>& arguments) {
  std::ofstream(script) << text;
  std::string command = "python3 " + quoted(script.string());
  for (const auto& argument : arguments) command += " " + quoted(argument.string());
  int status = 0;
  const std::string out = run(command, &status);
  ASSERT_EQ(status, 0) << out;
}

// The EPUB pandoc makes of it, with a drawn cover added to the package as its `cover-image` and
// no page that shows it.
fs::path numbered_epub(const fs::path& dir) {
  const fs::path markdown = dir / "novel.md", made = dir / "pandoc.epub", epub = dir / "novel.epub";
  std::ofstream(markdown) << "---\ntitle: The Lighthouse Keeper's Daughter\nauthor: A. Penwith\n"
                          << "description: " << kDescription << "\nlang: en-GB\n---\n\n"
                          << numbered_body();
  int status = 0;
  const std::string out = run(
      "pandoc -f markdown -t epub3 -o " + quoted(made.string()) + " " + quoted(markdown.string()), &status);
  EXPECT_EQ(status, 0) << out;
  python(dir / "cover.py", R"PY(
import sys, zipfile
drawing = (b'<svg xmlns="http://www.w3.org/2000/svg" width="600" height="900" viewBox="0 0 600 900">'
           b'<rect width="600" height="900" fill="#1d3557"/><circle cx="300" cy="320" r="90" fill="#f4d35e"/>'
           b'<rect x="270" y="410" width="60" height="330" fill="#f1faee"/></svg>')
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w") as target:
    folder = ""
    for item in source.infolist():
        data = source.read(item)
        if item.filename.endswith(".opf"):
            assert b"cover-image" not in data
            folder = item.filename.rpartition("/")[0]
            data = data.replace(b"</manifest>", b'<item id="cover-art" href="media/cover.svg" '
                                b'media-type="image/svg+xml" properties="cover-image" />\n</manifest>', 1)
        target.writestr(item, data)
    target.writestr((folder + "/" if folder else "") + "media/cover.svg", drawing, zipfile.ZIP_DEFLATED)
)PY",
         {made, epub});
  return epub;
}

// The DOCX pandoc makes of the text alone (no title block), its properties then filled as a word
// processor fills them, under a file name that says nothing of the book.
fs::path numbered_docx(const fs::path& dir) {
  const fs::path markdown = dir / "novel.md", made = dir / "pandoc.docx", docx = dir / "pp.docx";
  std::ofstream(markdown) << numbered_body();
  int status = 0;
  const std::string out = run(
      "pandoc -f markdown -t docx -o " + quoted(made.string()) + " " + quoted(markdown.string()), &status);
  EXPECT_EQ(status, 0) << out;
  python(dir / "properties.py",
         std::string(R"PY(
import sys, zipfile
core = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"'
        ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
        ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
        "<dc:title>The Lighthouse Keeper's Daughter</dc:title><dc:creator>A. Penwith</dc:creator>"
        '<dc:description>)PY") +
             kDescription + R"PY(</dc:description></cp:coreProperties>')
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as target:
    for item in source.infolist():
        data = source.read(item)
        if item.filename == "docProps/core.xml":
            data = core.encode()
        target.writestr(item, data)
)PY",
         {made, docx});
  return docx;
}

class NumberedNovel : public WritingRoom {
 protected:
  model::Book saved(const fs::path& book) {
    auto read = model::deserialize_book(slurp(book / "book.json"));
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? *read : model::Book{};
  }
  std::string value_of(const std::string& id) {
    return ask_page("document.getElementById('" + id + "')?.value ?? ''");
  }
  // Every text the author reads of the review's sections, one row a line.
  std::string review_rows() {
    return ask_page(
        "[...document.querySelectorAll('#import-review ol.import-sections > li')].map((li) => "
        "li.textContent.replace(/^(Chapter|Front matter|Back matter|Leave out)+/, '').trim()).join('\\n')");
  }
};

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

int times_in(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

bool says_untitled(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("untitled") != std::string::npos;
}

}  // namespace

// The EPUB: the review's description is the package's, the cover the package declares is the
// book's cover in Book details and in its pictures, and its number-only chapters are named by their
// numbers in the review, the binder, the book plan, the reading room, a suggested edit, the share
// dialog and the print's running heads; page 1 stands on a right-hand page in the design's preview and
// the print.
TEST_F(NumberedNovel, AnEpubsDeclaredCoverAndDescriptionAreKeptAndItsNumberedChaptersAreNeverUntitled) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, numbered_epub(dir_)));
  EXPECT_EQ(value_of("import-description"), kDescription);
  EXPECT_EQ(value_of("import-author"), "A. Penwith");
  const std::string rows = review_rows();
  EXPECT_FALSE(says_untitled(rows)) << rows;
  EXPECT_NE(rows.find("\nI \u2014 "), std::string::npos) << rows;
  EXPECT_NE(rows.find("\nLII \u2014 "), std::string::npos) << rows;
  shot("numbered-novel-review.png");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Lighthouse Keeper.{1,3}s Daughter — Sorvel$", 120s));
  const fs::path book = only_book(books);

  const model::Book made = saved(book);
  EXPECT_EQ(made.metadata.description.value_or(""), kDescription);
  ASSERT_TRUE(made.metadata.cover_image_asset_id) << "the declared cover was not kept";
  bool cover_kept = false;
  for (const auto& asset : made.assets)
    if (asset.id == *made.metadata.cover_image_asset_id)
      cover_kept = fs::is_regular_file(book / "assets" / asset.filename);
  EXPECT_TRUE(cover_kept) << "the cover is not among the book's pictures";
  int untitled = 0;
  for (const auto& section : made.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->title.empty())
      ++untitled;
  EXPECT_EQ(untitled, kChapters) << "a numeral title would print beside its number";

  // The binder: "Chapter 1" … "Chapter 52", the number said once.
  const std::string binder = ask_page("document.querySelector('nav.binder')?.innerText ?? ''");
  EXPECT_FALSE(says_untitled(binder)) << binder;
  EXPECT_NE(binder.find("Chapter 52"), std::string::npos) << binder;

  // Book details shows the cover.
  keys("F10 Return");
  ASSERT_TRUE(wait_focus("BUTTON#book-details"));
  keys("Return");
  EXPECT_TRUE(wait_page("bookCover", "shown"));
  shot("numbered-novel-declared-cover.png");
  keys("Escape");

  // The book plan names the chapters it offers by their numbers.
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+l");
  ASSERT_TRUE(wait_page("panel", "Book plan"));
  const std::string plan = ask_page(
      "[...document.querySelectorAll('dialog.panel option, dialog.panel li')].map((e) => e.textContent)"
      ".join('\\n')");
  EXPECT_FALSE(says_untitled(plan)) << plan;
  EXPECT_NE(plan.find("Chapter 52"), std::string::npos) << plan;
  keys("Escape");

  // The reading room's list of the reading copy's chapters.
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+y");
  ASSERT_TRUE(wait_page("readingChapters", std::to_string(kChapters), 120s));
  const std::string reading = ask_page("document.querySelector('ol.reading-chapters')?.innerText ?? ''");
  EXPECT_FALSE(says_untitled(reading)) << reading;
  EXPECT_NE(reading.find("Chapter 52: "), std::string::npos) << reading;
  keys("Escape");

  // A suggested edit in the first chapter says where it is by the chapter's number.
  ASSERT_TRUE(focus_text());
  for (int i = 0; i < 4 && page_value("chapter") != "Chapter 1"; ++i) {
    const std::string before = page_value("chapter");
    keys("shift+F6 Down");
    wait_page_change("chapter", before, 10s);
    ASSERT_TRUE(focus_text());
  }
  ASSERT_EQ(page_value("chapter"), "Chapter 1") << page_value("binder");
  keys("ctrl+Home ctrl+alt+g");
  ASSERT_TRUE(wait_page("suggestions", "0/0/0", 120s));
  ASSERT_TRUE(focus_on("suggestion-text"));
  keys("ctrl+a");
  type("Wenna was eleven the winter she first trimmed the lamp alone.");
  ASSERT_TRUE(focus_on("suggestion-add"));
  keys("Return");
  ASSERT_TRUE(wait_page("suggestions", "1/0/0"));
  const std::string where = ask_page("document.querySelector('.suggestion-who')?.textContent ?? ''");
  EXPECT_NE(where.find("in \u201cChapter 1\u201d"), std::string::npos) << where;
  shot("numbered-novel-suggestion.png");
  keys("Escape");
  // The share dialog names the chapter guests would edit.
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+v");
  ASSERT_TRUE(wait_page("panel", "Share this book"));
  const std::string share = ask_page("document.querySelector('dialog.panel')?.innerText ?? ''");
  EXPECT_NE(share.find("Guests edit the chapter you are in, \u201cChapter 1\u201d"), std::string::npos)
      << share;
  keys("Escape");

  // A design with running heads: the right-hand ones give the chapter's name.
  keys("ctrl+alt+d");
  ASSERT_TRUE(wait_page("panel", "Design", 180s));
  ASSERT_TRUE(focus_on("design-classic-fiction"));
  keys("Return");
  ASSERT_TRUE(wait_page("design", "classic-fiction"));
  ASSERT_TRUE(focus_on("design-runningHeads"));
  keys("y");
  EXPECT_EQ(ask_page("document.activeElement.value"), "true");
  // Its preview puts page 1 on a right-hand page at 5.25 × 8 and 5.5 × 8.5 in too.
  for (const char* trim : {"5.2", "5.5"}) {
    ASSERT_TRUE(focus_on("design-trim"));
    // The list's type-ahead forgets the letters typed into it a moment before.
    std::this_thread::sleep_for(1500ms);
    const std::string drawn = wait_page_change("designDrawn", "", 180s);
    type(trim);
    EXPECT_NE(wait_page_change("designDrawn", drawn, 180s), drawn) << trim;
    const std::string page = page_value("designChapterPage");
    ASSERT_FALSE(page.empty()) << trim;
    EXPECT_EQ(std::stoi(page) % 2, 1) << trim << ": page 1 is page " << page << " of the book";
  }
  shot("numbered-novel-design-page-one.png");
  keys("Escape");
  save_and_wait(book / "book.json");
  stop();
  ASSERT_NE(slurp(book / "book.json").find("\"includeRunningHeaders\": true"), std::string::npos);

  // The print: every right-hand page of a chapter past its opening names the chapter in its head.
  const fs::path pdf = book / "exports" / "novel.pdf";
  invoke("export_pdf", "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + pdf.string() + "\"}");
  const std::string text = run("pdftotext -layout " + quoted(pdf.string()) + " -");
  std::vector<std::string> pages;
  std::istringstream split(text);
  for (std::string page; std::getline(split, page, '\f');) pages.push_back(page);
  // A right-hand page (the file's odd pages) past the front matter opens a chapter, whose first
  // line is its number in capitals ("ONE"), or carries the chapter's name in its head.
  int heads = 0;
  std::string unnamed;
  const std::regex head("^ *chapter [0-9]+ *$", std::regex::icase), number("^ *[A-Z0-9 -]+ *$"),
      folio(" *([0-9]+|[ivxlc]+) *");
  for (std::size_t i = 0; i < pages.size(); i += 2) {
    std::istringstream lines(pages[i]);
    std::string first;
    while (std::getline(lines, first) && first.find_first_not_of(' ') == std::string::npos) {
    }
    if (std::regex_match(first, head))
      ++heads;
    else if (heads > 0 && !first.empty() && !std::regex_match(first, number))
      unnamed += "page " + std::to_string(i + 1) + ": " + first + "\n";
  }
  EXPECT_GT(heads, kChapters / 2);
  EXPECT_EQ(unnamed, "") << "right-hand pages whose head names no chapter";

  // At 6 × 9 and 5.25 × 8 in: the title page with the title and the author once and no folio,
  // page 1 on a right-hand page, each chapter headed by its number once; the title page and the
  // first chapter's opening drawn for the record.
  for (const auto& [width, height, name] : {std::tuple{6.0, 9.0, "6x9"}, std::tuple{5.25, 8.0, "5.25x8"}}) {
    SCOPED_TRACE(name);
    model::Book trimmed = saved(book);
    trimmed.export_settings.print.page_settings.trim_width_in = width;
    trimmed.export_settings.print.page_settings.trim_height_in = height;
    std::ofstream(book / "book.json", std::ios::trunc) << model::write_book(trimmed);
    const fs::path at = book / "exports" / ("novel-" + std::string(name) + ".pdf");
    invoke("export_pdf",
           "{\"projectPath\":\"" + book.string() + "\",\"outputPath\":\"" + at.string() + "\"}");
    const std::vector<std::string> title_page = page_lines(at, 1);
    // Read as one line: a narrow page sets the title over two.
    std::string words = joined(title_page);
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_EQ(times_in(words, "The Lighthouse Keeper\u2019s Daughter"), 1) << joined(title_page);
    EXPECT_EQ(times_in(words, "A. Penwith"), 1) << joined(title_page);
    for (const auto& line : title_page)
      EXPECT_FALSE(std::regex_match(line, folio)) << "the title page carries a folio:\n"
                                                  << joined(title_page);
    int openings = 0, first = 0;
    for (int page = 2, pages_in = page_count(at); page <= pages_in; ++page) {
      const std::vector<std::string> lines = page_lines(at, page);
      if (lines.empty() || !std::regex_match(lines.front(), number) || std::regex_match(lines.front(), head))
        continue;
      EXPECT_EQ(std::count(lines.begin(), lines.end(), roman(openings + 1)), 0)
          << "page " << page << " shows its number twice:\n"
          << joined(lines);
      if (++openings == 1) {
        first = page;
        EXPECT_EQ(page % 2, 1) << "page 1 is page " << page << " of the file, a left-hand page";
        EXPECT_EQ(lines.back(), "1") << joined(lines);
      }
    }
    EXPECT_EQ(openings, kChapters);
    for (const auto& [page, what] : {std::pair{1, "title-page"}, std::pair{first, "chapter-opening"}}) {
      const std::string n = std::to_string(page);
      run("pdftoppm -png -r 90 -singlefile -f " + n + " -l " + n + " " + quoted(at.string()) + " " +
          quoted((kShots / ("numbered-novel-" + std::string(what) + "-" + name)).string()));
    }
  }
}

// The DOCX, titled "pp" by its file name: the review's title, author and description are its
// properties', and the book is made with them as they came.
TEST_F(NumberedNovel, ADocxsPropertiesNameTheBookBeforeItsFileName) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, numbered_docx(dir_)));
  EXPECT_EQ(value_of("import-title"), "The Lighthouse Keeper's Daughter");
  EXPECT_EQ(value_of("import-author"), "A. Penwith");
  EXPECT_EQ(value_of("import-description"), kDescription);
  const std::string rows = review_rows();
  EXPECT_FALSE(says_untitled(rows)) << rows;
  shot("numbered-novel-docx-review.png");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Lighthouse Keeper's Daughter — Sorvel$", 120s));
  const model::Book made = saved(only_book(books));
  EXPECT_EQ(made.metadata.title, "The Lighthouse Keeper's Daughter");
  EXPECT_EQ(made.metadata.author_name, "A. Penwith");
  EXPECT_EQ(made.metadata.description.value_or(""), kDescription);
  const std::string binder = ask_page("document.querySelector('nav.binder')?.innerText ?? ''");
  EXPECT_FALSE(says_untitled(binder)) << binder;
}
