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
#include "tests/shell/two_windows.hpp"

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

// The EPUB pandoc makes of it (`epub3` or `epub2`), with a drawn cover added to the package and
// no page that shows it: declared as EPUB 3 declares it (`properties="cover-image"`) or as EPUB 2
// does (`<meta name="cover">` naming the item).
fs::path numbered_epub(const fs::path& dir, const std::string& format = "epub3") {
  const fs::path markdown = dir / "novel.md", made = dir / "pandoc.epub", epub = dir / "novel.epub";
  std::ofstream(markdown) << "---\ntitle: The Lighthouse Keeper's Daughter\nauthor: A. Penwith\n"
                          << "description: " << kDescription << "\nlang: en-GB\n---\n\n"
                          << numbered_body();
  int status = 0;
  const std::string out = run(
      "pandoc -f markdown -t " + format + " -o " + quoted(made.string()) + " " + quoted(markdown.string()),
      &status);
  EXPECT_EQ(status, 0) << out;
  python(dir / "cover.py", R"PY(
import sys, zipfile
drawing = (b'<svg xmlns="http://www.w3.org/2000/svg" width="600" height="900" viewBox="0 0 600 900">'
           b'<rect width="600" height="900" fill="#1d3557"/><circle cx="300" cy="320" r="90" fill="#f4d35e"/>'
           b'<rect x="270" y="410" width="60" height="330" fill="#f1faee"/></svg>')
epub2 = sys.argv[3] == "epub2"
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w") as target:
    folder = ""
    for item in source.infolist():
        data = source.read(item)
        if item.filename.endswith(".opf"):
            assert b"cover-image" not in data and b'name="cover"' not in data
            folder = item.filename.rpartition("/")[0]
            declared = b"" if epub2 else b' properties="cover-image"'
            data = data.replace(b"</manifest>", b'<item id="cover-art" href="media/cover.svg" '
                                b'media-type="image/svg+xml"' + declared + b' />\n</manifest>', 1)
            if epub2:
                data = data.replace(b"</metadata>", b'<meta name="cover" content="cover-art" />\n</metadata>', 1)
        target.writestr(item, data)
    target.writestr((folder + "/" if folder else "") + "media/cover.svg", drawing, zipfile.ZIP_DEFLATED)
)PY",
         {made, epub, format});
  return epub;
}

// The DOCX pandoc makes of the text alone (no title block) with a colophon and an uncopyright after
// its chapters, its properties then filled as a word processor fills them, under a file name that
// says nothing of the book.
fs::path numbered_docx(const fs::path& dir) {
  const fs::path markdown = dir / "novel.md", made = dir / "pandoc.docx", docx = dir / "pp.docx";
  std::ofstream(markdown) << numbered_body() << "# Colophon\n\nSet in a plain face.\n\n"
                          << "# Uncopyright\n\nThis edition is dedicated to the public domain.\n";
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

// The novel made a book from the EPUB, with a guest's window beside the author's.
class NumberedNovelShared : public TwoWindows {
 protected:
  // The box of the first element the selector finds.
  Box box_of(const std::string& selector) {
    Box b;
    std::sscanf(ask_page("(() => { const e = document.querySelector(\"" + selector +
                         "\"); if (!e) return ''; const r = e.getBoundingClientRect(); "
                         "return [r.left, r.top, r.right, r.bottom].map(Math.round).join(','); })()")
                    .c_str(),
                "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
    return b;
  }
  void click_at(int x, int y) {
    run(environment() + "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
  }
};

}  // namespace

// The same novel as an EPUB 2, its cover declared only by the package's `<meta name="cover">`: the
// book made of it has that cover, shown in Book details.
TEST_F(NumberedNovel, AnEpub2sCoverDeclaredByItsMetaIsTheBooksCover) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, numbered_epub(dir_, "epub2")));
  EXPECT_EQ(value_of("import-description"), kDescription);
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  const fs::path book = only_book(books);
  const model::Book made = saved(book);
  ASSERT_TRUE(made.metadata.cover_image_asset_id) << "the cover the meta declares was not kept";
  bool cover_kept = false;
  for (const auto& asset : made.assets)
    if (asset.id == *made.metadata.cover_image_asset_id)
      cover_kept = fs::is_regular_file(book / "assets" / asset.filename);
  EXPECT_TRUE(cover_kept) << "the cover is not among the book's pictures";
  keys("F10 Return");
  ASSERT_TRUE(wait_focus("BUTTON#book-details"));
  keys("Return");
  EXPECT_TRUE(wait_page("bookCover", "shown"));
}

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
// properties', its colophon and uncopyright after the chapters are offered as back matter, and the
// book is made with them as they came. Then the Markdown novel is imported beside it and both are
// put in one series on the shelf: the series panel's page list shows its words whole, and what to
// do when a book has no page to share stands on a line of its own below it.
TEST_F(NumberedNovel, ADocxsPropertiesNameTheBookItsColophonIsBackMatterAndItJoinsTheNovelInASeries) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, numbered_docx(dir_)));
  EXPECT_EQ(value_of("import-title"), "The Lighthouse Keeper's Daughter");
  EXPECT_EQ(value_of("import-author"), "A. Penwith");
  EXPECT_EQ(value_of("import-description"), kDescription);
  const std::string rows = review_rows();
  EXPECT_FALSE(says_untitled(rows)) << rows;
  EXPECT_EQ(
      ask_page("[...document.querySelectorAll('[id^=import-kind-]')].slice(-2).map((s) => "
               "`${s.value} ${s.closest('li').textContent.includes('Colophon') ? 'Colophon' : "
               "s.closest('li').textContent.includes('Uncopyright') ? 'Uncopyright' : '?'}`).join('|')"),
      "back_matter Colophon|back_matter Uncopyright");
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

  // The Markdown novel imported from the shelf into a folder of its own.
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  ASSERT_TRUE(wait_page("state", "ready"));
  const fs::path others = dir_ / "other-books";
  fs::create_directories(others);
  ASSERT_NO_FATAL_FAILURE(import_from_shelf(
      others, fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md"));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^the-lighthouse-keepers-daughter — Sorvel$", 120s));
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");
  ASSERT_TRUE(wait_page("state", "ready"));

  // The closed page list: whether its words are shown whole, then the hint and where it stands.
  const auto page_list_shown = [&] {
    return ask_page(
        "(() => { const list = document.getElementById('shared-page');"
        " const words = list.options[list.selectedIndex]?.text ?? '';"
        " const pen = document.createElement('canvas').getContext('2d');"
        " pen.font = getComputedStyle(list).font;"
        " const hint = document.getElementById('shared-page-hint');"
        " const shown = hint && !hint.hidden && hint.getClientRects().length;"
        " const below = shown && hint.getBoundingClientRect().top >= list.getBoundingClientRect().bottom;"
        " return `${pen.measureText(words).width <= list.clientWidth - 24 ? 'whole' : `cut: ${words}`}|${"
        "shown ? hint.textContent : ''}|${shown ? (below ? 'own line' : 'beside the list') : ''}`; })()");
  };
  ASSERT_TRUE(focus_on("series-open"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesPanel", "open"));
  ASSERT_TRUE(focus_on("series-new-name"));
  type("The Point");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "The Point: "));
  EXPECT_EQ(page_list_shown(), "whole|Add a book to the series first.|own line");
  // The shelf's books, the last opened first: the Markdown novel, then the DOCX's.
  ASSERT_TRUE(focus_on("series-add-shelf"));
  keys("Return");
  ASSERT_TRUE(wait_page("series", "The Point: the-lighthouse-keepers-daughter"));
  ASSERT_TRUE(wait_page("sharedPage", "the-lighthouse-keepers-daughter: "));
  EXPECT_EQ(page_list_shown(),
            "whole|Add a back-matter page in the book\u2019s outline, then share it here.|own line");
  ASSERT_TRUE(focus_on("series-shelf-book", "shift+Tab"));
  keys("Down");
  ASSERT_TRUE(focus_on("series-add-shelf"));
  keys("Return");
  ASSERT_TRUE(
      wait_page("series", "The Point: the-lighthouse-keepers-daughter|The Lighthouse Keeper's Daughter"));
  ASSERT_TRUE(focus_on("shared-book"));
  keys("Down");
  ASSERT_TRUE(wait_page("sharedPage", "The Lighthouse Keeper's Daughter: Colophon"));
  EXPECT_EQ(page_list_shown(), "whole||");
  shot("numbered-novel-series-pages.png");
}

// The EPUB made a book from an empty home; in the first chapter the author reads the snapshots
// (one the program took while the panel was open is never told as one just kept),
// opens the outline's kind list at the foot of its 52 chapters, docks the page and clicks Export
// twice while the window is busy, and shares the chapter with a guest in a window of their own:
// the snapshot and the guest's heading call the chapter by its number, as the binder does, both
// menus open on the screen, and the sheet of shortcuts shows its words whole.
TEST_F(NumberedNovelShared, ASnapshotAndAGuestCallANumberedChapterByItsNumberAndItsMenusOpenOnScreen) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  ASSERT_NO_FATAL_FAILURE(import_to_review(books, numbered_epub(dir_)));
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Lighthouse Keeper.{1,3}s Daughter — Sorvel$", 120s));
  const fs::path book = only_book(books);
  ASSERT_TRUE(focus_text());
  for (int i = 0; i < 4 && page_value("chapter") != "Chapter 1"; ++i) {
    const std::string before = page_value("chapter");
    keys("shift+F6 Down");
    wait_page_change("chapter", before, 10s);
    ASSERT_TRUE(focus_text());
  }
  ASSERT_EQ(page_value("chapter"), "Chapter 1") << page_value("binder");

  // A snapshot taken and read: its read-only text heads each chapter as the binder names it. One
  // the program kept itself, as sharing a page with the series does, says why in words.
  invoke("snapshot_project", "{\"projectPath\":\"" + book.string() + "\",\"reason\":\"shared-promote\"}");
  // The author's own snapshot follows a change, so it is a new one and not the program's again.
  keys("ctrl+End");
  type(" The lamp was lit.");
  keys("ctrl+alt+h");
  ASSERT_TRUE(wait_page("panel", "Snapshots"));
  const std::string why =
      ask_page("[...document.querySelectorAll('.snapshot-why')].map((e) => e.textContent).join('|')");
  EXPECT_NE(why.find("Before the page was shared with the series"), std::string::npos) << why;
  EXPECT_EQ(why.find("shared-promote"), std::string::npos) << why;
  type("before the winter");
  keys("Return");
  for (int i = 0;
       i < 600 && slurp(book / "snapshots/index.json").find("before the winter") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_NE(slurp(book / "snapshots/index.json").find("before the winter"), std::string::npos);
  ASSERT_TRUE(wait_page_has("panelSaid"));
  for (int i = 0; i < 100 && page_value("panelSaid").find("Snapshot kept") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(page_value("panelSaid").starts_with("Snapshot kept: ")) << page_value("panelSaid");
  // Again with nothing changed: no snapshot is added, and the author is told the last one holds
  // this text rather than that one was kept.
  const std::string listed = slurp(book / "snapshots/index.json");
  ASSERT_TRUE(focus_on("snapshot-reason"));
  type("again");
  keys("Return");
  for (int i = 0; i < 100 && page_value("panelSaid").find("unchanged") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(
      page_value("panelSaid").starts_with("No new snapshot: the book is unchanged since the last one ("))
      << page_value("panelSaid");
  EXPECT_NE(page_value("panelSaid").find("), which already holds this text."), std::string::npos);
  EXPECT_EQ(slurp(book / "snapshots/index.json"), listed);
  // A change saved, the panel opened, and the program keeps a snapshot of its own while it is open,
  // so the panel does not list it; the author's snapshot right after it keeps none and says so.
  keys("Escape");
  ASSERT_TRUE(focus_text());
  keys("ctrl+End");
  type(" The wind rose.");
  save_and_wait(book / "book.json");
  keys("ctrl+alt+h");
  ASSERT_TRUE(wait_page("panel", "Snapshots"));
  for (int i = 0;
       i < 300 && ask_page("String(document.querySelectorAll('.snapshot-list .snapshot').length)") == "0";
       ++i)
    std::this_thread::sleep_for(100ms);
  invoke("snapshot_project", "{\"projectPath\":\"" + book.string() + "\",\"reason\":\"pre-import\"}");
  const std::string with_the_programs = slurp(book / "snapshots/index.json");
  ASSERT_NE(with_the_programs, listed);
  ASSERT_TRUE(focus_on("snapshot-reason"));
  type("after the wind");
  const std::string said = page_value("panelSaid");
  keys("Return");
  const auto answered = [&] {
    const std::string now = page_value("panelSaid");
    return now != said && (now.starts_with("No new snapshot") || now.starts_with("Snapshot kept"));
  };
  for (int i = 0; i < 300 && !answered(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(
      page_value("panelSaid").starts_with("No new snapshot: the book is unchanged since the last one ("))
      << page_value("panelSaid");
  EXPECT_EQ(slurp(book / "snapshots/index.json"), with_the_programs);
  ASSERT_TRUE(focus_on("Read"));
  keys("Return");
  ASSERT_TRUE(wait_focus("The snapshot's text"));
  const std::string heads =
      ask_page("[...document.querySelectorAll('.snapshot-text h3')].map((h) => h.textContent).join('\\n')");
  EXPECT_FALSE(says_untitled(heads)) << heads;
  EXPECT_NE(heads.find("Chapter 1\n"), std::string::npos) << heads;
  EXPECT_NE(heads.find("Chapter 52"), std::string::npos) << heads;
  shot("numbered-novel-snapshot.png");
  keys("Escape");

  // The kind list of the outline's "add" at the foot of the chapters opens within the screen.
  ask_page(
      "(() => { const b = document.querySelector('.binder'); b.scrollTop = b.scrollHeight; return ''; })()");
  const Box chooser = box_of(".binder-add .add-kind");
  ASSERT_GT(chooser.bottom, 600) << "the outline does not reach the foot of the screen: "
                                 << ask_page(
                                        "(() => { const b = document.querySelector('.binder'); return "
                                        "[b.scrollTop, b.scrollHeight, b.clientHeight].join(','); })()");
  click_at(chooser.x(0.5), chooser.y(0.5));
  for (int i = 0; i < 50 && box_of("#add-kinds").bottom == 0; ++i) std::this_thread::sleep_for(100ms);
  const Box list = box_of("#add-kinds");
  shot("numbered-novel-kind-list.png");
  EXPECT_GT(list.bottom, list.top);
  EXPECT_GE(list.top, 0);
  EXPECT_LE(list.bottom, 800);
  keys("Escape");

  // The page docked, the window kept busy a moment, and Export clicked twice: the menu stays open,
  // and a click on its button closes it again.
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+i");
  ASSERT_TRUE(wait_page("dock", "Typeset page", 120s));
  const Box exports = box_of("[data-menu=Export]");
  ASSERT_GT(exports.right, exports.left);
  ask_page(
      "(setTimeout(() => { const t = performance.now(); while (performance.now() - t < 2500); }, 300), '')");
  std::this_thread::sleep_for(600ms);
  const std::string at = std::to_string(exports.x(0.5)) + " " + std::to_string(exports.y(0.5));
  run(environment() + "xdotool mousemove --sync " + at + " click 1 sleep 0.3 click 1");
  std::this_thread::sleep_for(3s);
  const std::string expanded =
      "String(document.querySelector('[data-menu=Export]').getAttribute('aria-expanded'))";
  EXPECT_EQ(ask_page(expanded), "true");
  run(environment() + "xdotool click 1");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ask_page(expanded), "false");

  // The sheet of shortcuts beside the docked page: no word of it is split over two lines or cut
  // off at its edge ("Strikethroug" over "h" once, beside a long pair of keys).
  ASSERT_TRUE(focus_text());
  keys("F1");
  ASSERT_TRUE(wait_focus("BUTTON# Close@"));
  EXPECT_EQ(
      ask_page(
          "(() => { const sheet = document.querySelector('dialog.shortcuts').getBoundingClientRect();"
          " const cut = []; for (const node of document.querySelectorAll('dialog.shortcuts dd,"
          " dialog.shortcuts kbd')) { const text = node.firstChild; if (!text || text.nodeType !== 3)"
          " continue; for (const m of text.data.matchAll(/\\S+/g)) { const r = document.createRange();"
          " r.setStart(text, m.index); r.setEnd(text, m.index + m[0].length); const boxes ="
          " r.getClientRects(); if (boxes.length > 1 || boxes[0].right > sheet.right) cut.push(m[0]); } }"
          " return cut.join(' '); })()"),
      "");
  keys("Escape");

  // Shared with a guest, who joins from an empty home: the join screen heads the chapter by its number.
  ASSERT_TRUE(focus_text());
  keys("ctrl+alt+v");
  ASSERT_TRUE(wait_page("panel", "Share this book"));
  ASSERT_TRUE(focus_on("share-name"));
  keys("ctrl+a");
  type("Wenna");
  ASSERT_TRUE(focus_on("share-code"));
  type("lamp2027");
  ASSERT_TRUE(focus_on("share-start"));
  keys("Return");
  ASSERT_TRUE(wait_page("collab", "hosting")) << slurp(dir_ / "window.log");
  const std::string port = page_value("collabPort");
  ASSERT_FALSE(port.empty());
  as_guest([&] {
    start_on_shelf();
    ASSERT_TRUE(focus_on("join-shared"));
    keys("Return");
    ASSERT_TRUE(wait_page("joined", "form"));
    ASSERT_TRUE(focus_on("join-address"));
    type("127.0.0.1:" + port);
    ASSERT_TRUE(focus_on("join-code"));
    type("LAMP2027");
    ASSERT_TRUE(focus_on("join-name"));
    type("Ned");
    ASSERT_TRUE(focus_on("join-start"));
    keys("Return");
    ASSERT_TRUE(wait_page("joined", "editing", 120s)) << slurp(dir_ / "window.log");
    const std::string heading = ask_page("document.getElementById('join-title')?.textContent ?? ''");
    EXPECT_FALSE(says_untitled(heading)) << heading;
    EXPECT_NE(heading.find("\u2014 Chapter 1"), std::string::npos) << heading;
    shot("numbered-novel-guest.png");
  });
}
