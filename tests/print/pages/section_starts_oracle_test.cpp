// Where sections begin and what their pages carry, judged by pdftotext and pdftoppm: parts on the
// next page, the main matter numbered from its first chapter, chapters that run on below the one
// before, running heads in front matter, chapter-only page colours and page labels in the style's
// digits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

// The text with every run of white space made one space.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\f' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

bool has_line(const std::string& text, const std::string& wanted) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto first = line.find_first_not_of(" \f"), last = line.find_last_not_of(" \f");
    if (first != std::string::npos && line.substr(first, last - first + 1) == wanted) return true;
  }
  return false;
}

// The last line that holds anything: the folio, at the foot of the page.
std::string last_line(const std::string& text) {
  std::istringstream lines(text);
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    const auto first = line.find_first_not_of(" \f"), end = line.find_last_not_of(" \f");
    if (first != std::string::npos) last = line.substr(first, end - first + 1);
  }
  return last;
}

const model::Chapter& chapter_of(const model::Book& book, const std::string& id) {
  for (const auto& section : book.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->id == id)
      return *chapter;
  throw std::runtime_error("no chapter " + id);
}

model::Chapter& chapter_of(model::Book& book, const std::string& id) {
  return const_cast<model::Chapter&>(chapter_of(static_cast<const model::Book&>(book), id));
}

// A book exported to a PDF of its own in a temporary folder (gone with the value).
class PrintedBook {
 public:
  PrintedBook(const std::string& tag, const model::Book& book)
      : root_(fs::temp_directory_path() /
              ("sorvel-section-starts-" + tag + "-" + std::to_string(::getpid()))),
        pdf_(root_ / "book.pdf"),
        exported(make_error(std::string("not exported"))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
    exported = run_pdf_export({book, root_ / "book"});
    if (exported) std::ofstream(pdf_, std::ios::binary) << exported->bytes;
  }
  ~PrintedBook() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string text(int page, bool layout = false) const {
    const std::string p = std::to_string(page);
    return run(std::string("pdftotext ") + (layout ? "-layout " : "") + "-f " + p + " -l " + p + " '" +
               pdf_.string() + "' -");
  }
  // The first page whose text holds the words (white space squeezed); 0 when none does.
  int page_with(const std::string& words) const {
    for (int p = 1; exported && p <= static_cast<int>(exported->pages.size()); ++p)
      if (squeezed(text(p)).find(words) != std::string::npos) return p;
    return 0;
  }
  const fs::path& pdf() const { return pdf_; }

 private:
  fs::path root_, pdf_;

 public:
  Result<PdfExportResult> exported;
};

// A part before the first chapter is still front matter: the main matter, and its folios, begin
// at the first chapter, at 1 on whichever side the chapter opens.
TEST(SectionStarts, APartTakesTheNextPageAndTheFirstChapterOpensTheMainMatter) {
  for (const bool left_hand : {false, true}) {
    SCOPED_TRACE(left_hand ? "chapter asks for a left-hand page" : "chapter follows the part");
    auto book = test_support::short_novel(2, 600);
    book.sections.erase(book.sections.begin() + 1);  // no copyright page: the part follows the title page
    if (left_hand) chapter_of(book, "chapter-1").begin_on = "verso";
    PrintedBook printed(left_hand ? "part-verso" : "part", book);
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto& pages = printed.exported->pages;

    const int part = printed.page_with("The Coast");
    EXPECT_EQ(part, 2) << "a part asks for no side and begins on the next page, a left-hand one";
    EXPECT_EQ(pages[1].label, "ii");
    EXPECT_EQ(printed.exported->facts.section_labels.at("part-1"), "ii");

    const int chapter = printed.page_with(chapter_of(book, "chapter-1").title);
    ASSERT_GT(chapter, part);
    EXPECT_EQ(chapter % 2 == 0, left_hand);
    EXPECT_EQ(printed.exported->facts.section_labels.at("chapter-1"), "1");
    EXPECT_EQ(last_line(printed.text(chapter, true)), "1");
    EXPECT_EQ(printed.exported->places.section_pages.at("chapter-1"), static_cast<std::uint32_t>(chapter));
    ASSERT_TRUE(printed.exported->main_matter_start);
    EXPECT_EQ(*printed.exported->main_matter_start,
              (std::pair<std::string, std::uint32_t>{"1", static_cast<std::uint32_t>(chapter)}));
  }
}

TEST(SectionStarts, AChapterRunsOnUnlessItOrItsStyleAsksForAPage) {
  struct Case {
    const char* name;
    bool new_page;
    bool recto_chapters;
    std::optional<std::string> begin_on;
    std::optional<model::ChapterHeadingLayout> heading;
    std::optional<std::string> layout;
    int pages_after;  // pages from the first chapter's opening to the second's; -1: an odd page after it
  };
  model::ChapterHeadingLayout designed;  // 16 em: stands on the rest of the page
  model::ChapterHeadingLayout towering;  // taller than the page's text area
  towering.height_em = 48;
  const std::vector<Case> cases = {
      {"runs on", false, false, std::nullopt, std::nullopt, std::nullopt, 0},
      {"runs on though chapters start right-hand", false, true, std::nullopt, std::nullopt, std::nullopt, 0},
      {"only the exact word asks for a side", false, false, "rec", std::nullopt, std::nullopt, 0},
      {"the style starts every chapter anew", true, false, std::nullopt, std::nullopt, std::nullopt, 1},
      {"a right-hand page asked for", false, false, "recto", std::nullopt, std::nullopt, -1},
      {"a designed heading that fits runs on", false, false, std::nullopt, designed, std::nullopt, 0},
      {"a designed heading placed on the page", false, false, std::nullopt, designed, "centered", 1},
      {"a plain heading placed on the page", false, false, std::nullopt, std::nullopt, "centered", 1},
      {"a designed heading taller than the rest of the page", false, false, std::nullopt, towering,
       std::nullopt, 1},
  };
  for (const auto& c : cases) {
    // Two short chapters after the title and copyright pages, on a tall page: the second fits
    // below the first, on its opening page.
    auto book = test_support::short_novel(2, 40);
    book.sections.erase(book.sections.begin() + 4);
    book.sections.erase(book.sections.begin() + 2);
    chapter_of(book, "chapter-1").title = "Departure";
    chapter_of(book, "chapter-2").title = "Landfall";
    book.export_settings.print.page_settings.trim_height_in = 11;
    auto& style = book.style_profiles.front();
    style.chapter_start_new_page = c.new_page;
    style.chapter_heading_layout = c.heading;
    book.export_settings.print.recto_chapter_start = c.recto_chapters;
    chapter_of(book, "chapter-2").begin_on = c.begin_on;
    chapter_of(book, "chapter-2").layout = c.layout;
    PrintedBook printed("run-on", book);
    ASSERT_TRUE(printed.exported) << c.name << ": " << printed.exported.error();
    const int first = printed.page_with(chapter_of(book, "chapter-1").title);
    const int second = printed.page_with(chapter_of(book, "chapter-2").title);
    // Only a side or the style asks a chapter for a page; the first, page 1, takes the next
    // right-hand page, the third, rather than run on below the copyright page.
    EXPECT_EQ(first, 3) << c.name;
    if (c.pages_after < 0) {
      EXPECT_GT(second, first) << c.name;
      EXPECT_EQ(second % 2, 1) << c.name;
    } else {
      EXPECT_EQ(second, first + c.pages_after) << c.name << ":\n" << printed.text(first, true);
    }
    // The chapter's page, as the contents and cross-references learn it, is the one its title
    // stands on.
    EXPECT_EQ(printed.exported->places.section_pages.at("chapter-2"), static_cast<std::uint32_t>(second)) << c.name;
  }
}

// A chapter laid out "blank" draws nothing of its opening and asks for no page by its layout: it
// begins where the chapter before it ends unless a side or the style asks for a page.
TEST(SectionStarts, ABlankLayoutChapterTakesAPageOnlyWhereASideOrTheStyleAsks) {
  struct Case {
    const char* name;
    bool new_page;
    std::optional<std::string> begin_on;
    bool designed_heading;
    int pages_after;  // -1: an odd page after the first chapter's
  };
  const std::vector<Case> cases = {
      {"runs on", false, std::nullopt, false, 0},
      {"runs on under a designed heading", false, std::nullopt, true, 0},
      {"the style starts every chapter anew", true, std::nullopt, false, 1},
      {"a right-hand page asked for", false, "recto", false, -1},
  };
  for (const auto& c : cases) {
    auto book = test_support::short_novel(2, 40);
    book.sections.erase(book.sections.begin() + 4);
    book.sections.erase(book.sections.begin() + 2);
    chapter_of(book, "chapter-1").title = "Departure";
    book.export_settings.print.page_settings.trim_height_in = 11;
    auto& style = book.style_profiles.front();
    style.chapter_start_new_page = c.new_page;
    if (c.designed_heading) style.chapter_heading_layout = model::ChapterHeadingLayout{};
    auto& blank = chapter_of(book, "chapter-2");
    blank.layout = "blank";
    blank.begin_on = c.begin_on;
    PrintedBook printed("blank-chapter", book);
    ASSERT_TRUE(printed.exported) << c.name << ": " << printed.exported.error();
    const int first = printed.page_with("Departure");
    const int second = static_cast<int>(printed.exported->places.section_pages.at("chapter-2"));
    EXPECT_EQ(printed.page_with("CHAPTER 2"), 0) << c.name << ": nothing of its opening is drawn";
    if (c.pages_after < 0) {
      EXPECT_GT(second, first) << c.name;
      EXPECT_EQ(second % 2, 1) << c.name;
    } else {
      EXPECT_EQ(second, first + c.pages_after) << c.name;
    }
  }
}

// A page that a break started and that holds only space (an empty paragraph) is still the next
// chapter's to open on: it is not left empty but for its folio.
TEST(SectionStarts, APageHoldingOnlySpaceAfterABreakIsTakenByTheNextChapter) {
  auto book = test_support::short_novel(2, 40);
  book.sections.erase(book.sections.begin() + 4);  // the two parts
  book.sections.erase(book.sections.begin() + 2);
  chapter_of(book, "chapter-1").title = "Departure";
  chapter_of(book, "chapter-2").title = "Landfall";
  auto& nodes = chapter_of(book, "chapter-1").nodes;
  model::SceneBreak page_break;
  page_break.id = "break";
  page_break.style_variant = "page";
  nodes.emplace_back(page_break);
  model::Paragraph empty;
  empty.id = "empty";
  nodes.emplace_back(empty);
  book.style_profiles.front().chapter_start_new_page = true;
  PrintedBook printed("space-page", book);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int first = printed.page_with("Departure");
  ASSERT_GT(first, 0);
  EXPECT_EQ(printed.page_with("Landfall"), first + 1) << printed.text(first + 1, true);
}

// A volume sets its sections one after the other, each on the next page: the book's right-hand
// chapter start adds no page in a volume, a section left out of print takes no page and no
// label, and the first chapter opens the main matter.
TEST(SectionStarts, AVolumeOpensEachOfItsSectionsOnTheNextPage) {
  auto novel = test_support::short_novel(3, 60);
  model::Book book = novel;
  book.sections.clear();
  model::Volume volume;
  volume.id = "volume-1";
  volume.title = "Quillvolume";
  for (auto& section : novel.sections) {
    if (std::holds_alternative<model::FrontMatterBlock>(section)) book.sections.push_back(section);
    if (std::holds_alternative<model::Chapter>(section)) volume.sections.push_back(section);
  }
  ASSERT_EQ(volume.sections.size(), 3u);
  std::get<model::Chapter>(volume.sections[0]).title = "Departure";
  auto& left_out = std::get<model::Chapter>(volume.sections[1]);
  left_out.title = "Omitted";
  left_out.included_in_platforms = std::vector<std::string>{"epub"};
  std::get<model::Chapter>(volume.sections[2]).title = "Landfall";
  const std::size_t front = book.sections.size();
  book.sections.emplace_back(volume);
  book.export_settings.print.recto_chapter_start = true;
  PrintedBook printed("volume", book);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto& exported = *printed.exported;
  const int volume_page = static_cast<int>(front) + 1;
  EXPECT_EQ(printed.page_with("Quillvolume"), volume_page);
  // The first chapter, page 1, on the right-hand page after the volume page's back, which is
  // left empty; the next included one on the page after.
  EXPECT_EQ(printed.page_with("Departure"), volume_page + 2);
  EXPECT_EQ(printed.page_with("Landfall"), volume_page + 3);
  EXPECT_EQ(printed.page_with("Omitted"), 0);
  EXPECT_EQ(exported.pages.size(), static_cast<std::size_t>(volume_page + 3));
  for (std::size_t i = 0; i < exported.pages.size(); ++i)
    EXPECT_EQ(exported.pages[i].blank, i + 1 == static_cast<std::size_t>(volume_page + 1))
        << "page " << i + 1;
  EXPECT_EQ(exported.places.section_pages.at(std::get<model::Chapter>(volume.sections[0]).id),
            static_cast<std::uint32_t>(volume_page + 2));
  EXPECT_EQ(exported.places.section_pages.count(left_out.id), 0u);
  EXPECT_EQ(exported.facts.section_labels.at(std::get<model::Chapter>(volume.sections[0]).id), "1");
  EXPECT_EQ(exported.facts.section_labels.at(std::get<model::Chapter>(volume.sections[2]).id), "2");
  EXPECT_EQ(last_line(printed.text(volume_page + 3, true)), "2");
}

// The running heads name a chapter by its title, not by the shorter name the outline shows.
TEST(SectionStarts, RunningHeadsNameAChapterByItsTitle) {
  auto book = test_support::short_novel(1, 2400);
  auto& chapter = chapter_of(book, "chapter-1");
  chapter.title = "The Long Voyage Out";
  chapter.display_name = "Voyage";
  PrintedBook printed("head-title", book);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int opening = printed.page_with("The Long Voyage Out");
  ASSERT_GT(opening, 0);
  int right_pages = 0;
  for (int page = opening + 1; page <= static_cast<int>(printed.exported->pages.size()); ++page) {
    if (page % 2 == 0 || printed.exported->pages[page - 1].blank) continue;
    const std::string text = printed.text(page, true);
    EXPECT_TRUE(has_line(text, "The Long Voyage Out")) << "page " << page << ":\n" << text;
    EXPECT_FALSE(has_line(text, "Voyage")) << "page " << page;
    ++right_pages;
  }
  EXPECT_GE(right_pages, 2);
}

// Wherever the chapter before it ends, a chapter that runs on keeps its number with its title:
// each added line moves the end of the first chapter further down its page.
TEST(SectionStarts, AChapterThatRunsOnNeverLeavesItsNumberAtTheFootOfAPage) {
  for (int lines = 0; lines <= 12; ++lines) {
    auto book = test_support::short_novel(2, 40);
    book.sections.erase(book.sections.begin() + 4);
    book.sections.erase(book.sections.begin() + 2);
    book.style_profiles.front().chapter_start_new_page = false;
    auto& first = chapter_of(book, "chapter-1");
    first.begin_on = "recto";
    for (int i = 0; i < 36 + lines; ++i) {
      model::Paragraph p;
      p.id = "line-" + std::to_string(i);
      p.runs.emplace_back();
      p.runs.back().text = "A short line.";
      first.nodes.push_back(p);
    }
    chapter_of(book, "chapter-2").title = "Landfall";
    PrintedBook printed("kept-opening", book);
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int number = printed.page_with("CHAPTER 2"), title = printed.page_with("Landfall");
    ASSERT_GT(number, 0) << lines;
    EXPECT_EQ(number, title) << "with " << lines << " more lines:\n" << printed.text(number, true);
  }
}

// A chapter that runs on below other text asks for room for its opening (with the space above its
// title) and its first three lines, no more: the last one that still runs on has them and little
// else to spare.
TEST(SectionStarts, AChapterIsPutOverOnlyWhenItsOpeningAndFirstLinesDoNotFit) {
  auto one_line = [](const std::string& id, const std::string& text) {
    model::Paragraph p;
    p.id = id;
    p.runs.emplace_back();
    p.runs.back().text = text;
    return model::ContentNode{p};
  };
  int least_run_on = 100;
  for (int lines = 0; lines <= 12; ++lines) {
    auto book = test_support::short_novel(2, 40);
    book.sections.erase(book.sections.begin() + 4);
    book.sections.erase(book.sections.begin() + 2);
    book.style_profiles.front().chapter_start_new_page = false;
    book.style_profiles.front().drop_cap.reset();
    auto& first = chapter_of(book, "chapter-1");
    first.begin_on = "recto";
    for (int i = 0; i < 30 + lines; ++i) first.nodes.push_back(one_line("line-" + std::to_string(i), "A short line."));
    first.nodes.push_back(one_line("last", "Qzlastline."));
    auto& second = chapter_of(book, "chapter-2");
    second.title = "Landfall";
    second.nodes.clear();
    for (int i = 0; i < 12; ++i) second.nodes.push_back(one_line("row-" + std::to_string(i), "Qzrow here."));
    PrintedBook printed("room-check", book);
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int end = printed.page_with("Qzlastline"), title = printed.page_with("Landfall");
    ASSERT_GT(end, 0);
    if (title != end) continue;
    std::size_t rows = 0;
    const std::string text = printed.text(title);
    for (auto at = text.find("Qzrow"); at != std::string::npos; at = text.find("Qzrow", at + 1)) ++rows;
    EXPECT_GE(rows, 3u) << "a chapter that runs on keeps three lines below its opening";
    least_run_on = std::min(least_run_on, static_cast<int>(rows));
  }
  EXPECT_LE(least_run_on, 4);
}

TEST(SectionStarts, FrontMatterCarriesRunningHeadsWhereItsRoleAllows) {
  for (const auto& [role, heads] : {std::pair<std::string, bool>{"preface", true}, {"dedication", false}}) {
    auto book = test_support::short_novel(1, 2400);
    model::FrontMatterBlock front;
    front.id = "fm-" + role;
    front.role = role;
    front.title = "Before the Voyage";
    front.nodes = chapter_of(book, "chapter-1").nodes;
    book.sections.insert(book.sections.begin() + 2, front);
    PrintedBook printed("front-" + role, book);
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto& pages = printed.exported->pages;
    std::size_t opening = 0;
    while (opening < pages.size() && pages[opening].section_id != front.id) ++opening;
    ASSERT_LT(opening + 2, pages.size()) << role << " runs over several pages";
    int inner = 0;
    for (std::size_t i = opening + 1; i < pages.size() && !pages[i].opens_section; ++i, ++inner) {
      const int page = static_cast<int>(i) + 1;
      const std::string head = page % 2 == 0 ? "The Harbour Keeper" : "Before the Voyage";
      EXPECT_EQ(has_line(printed.text(page, true), head), heads) << role << " page " << page;
    }
    EXPECT_GE(inner, 2) << role;
  }
}

TEST(SectionStarts, AChapterScopeBackgroundColoursTheChaptersPagesOnly) {
  auto book = test_support::short_novel(2, 900);
  model::PageDecoration decoration;
  decoration.background_scope = "chapter";
  decoration.background_color = "#203040";
  book.style_profiles.front().page_decoration = decoration;
  PrintedBook printed("chapter-colour", book);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  // A page belongs to the section that last opened on or before it.
  std::vector<bool> chapter_page;
  std::string section;
  for (const auto& page : printed.exported->pages) {
    if (!page.section_id.empty()) section = page.section_id;
    chapter_page.push_back(section.rfind("chapter-", 0) == 0);
  }
  auto in_chapter = [&](std::uint32_t page) { return chapter_page[page - 1]; };
  int chapter_pages = 0, other_pages = 0;
  for (std::uint32_t p = 1; p <= printed.exported->pages.size(); ++p) {
    if (printed.exported->pages[p - 1].blank) continue;
    const auto rendered = test_support::rendered_page(printed.pdf().string(), static_cast<int>(p), 20);
    ASSERT_GT(rendered.width, 4u);
    const unsigned char* corner = rendered.at(2, 2);
    const bool dark = corner[0] < 80 && corner[1] < 80 && corner[2] < 100;
    EXPECT_EQ(dark, in_chapter(p)) << "page " << p << ": " << int(corner[0]) << "," << int(corner[1]) << ","
                                   << int(corner[2]);
    ++(in_chapter(p) ? chapter_pages : other_pages);
  }
  EXPECT_GE(chapter_pages, 2);
  EXPECT_GE(other_pages, 3) << "the title, copyright and part pages";
}

TEST(SectionStarts, PageLabelsAreWrittenInTheStylesDigits) {
  auto book = test_support::short_novel(2, 4000);
  book.style_profiles.front().page_furniture = model::PageFurnitureStyle{};
  book.style_profiles.front().page_furniture->page_number_numeral_system = "bengali";
  PrintedBook printed("bengali", book);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string label = printed.exported->facts.section_labels.at("chapter-2");
  ASSERT_FALSE(label.empty());
  for (std::size_t i = 0; i < label.size(); i += 3)
    EXPECT_EQ(label.substr(i, 2), "\xE0\xA7") << label << " is written in Bengali digits";
  const int page = printed.page_with(chapter_of(book, "chapter-2").title);
  ASSERT_GT(page, 0);
  EXPECT_EQ(printed.exported->pages[page - 1].label, label);
  EXPECT_EQ(last_line(printed.text(page, true)), label);
}

}  // namespace
}  // namespace sorvel::print
