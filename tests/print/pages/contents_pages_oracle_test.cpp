// The generated contents: which sections get a line and the label it shows (the running index
// until the previous pass knows the page), judged on the PDF by pdftotext: the heading in the
// book's language, the dot leaders and labels, unnumbered contents pages and a right-hand start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "src/export/common/sections/sections.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/export/print/sections/contents.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

model::Paragraph paragraph(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back();
  p.runs.back().text = text;
  return p;
}

model::Heading heading(std::uint8_t level, const std::string& text) {
  model::Heading h;
  h.id = "h-" + text;
  h.level = level;
  h.text = text;
  return h;
}

model::Chapter chapter(const std::string& id, const std::string& title) {
  model::Chapter c;
  c.id = id;
  c.title = title;
  c.nodes.emplace_back(paragraph(id + "-p", "The tide came in over the flats before the lamps were lit."));
  return c;
}

// Title and copyright pages, a foreword, a part with a subtitle, five chapters (one left out of
// print, one with subheadings and a subtitle, one without a title), and a glossary.
model::Book contents_book() {
  auto book = test_support::short_novel(1, 50);
  book.sections.erase(std::remove_if(book.sections.begin(), book.sections.end(),
                                     [](const model::Section& s) {
                                       return !std::holds_alternative<model::FrontMatterBlock>(s);
                                     }),
                      book.sections.end());
  model::FrontMatterBlock foreword;
  foreword.id = "foreword";
  foreword.role = "foreword";
  foreword.title = "Foreword by Maren Holt";
  foreword.nodes.emplace_back(paragraph("fw-p", "A word before the voyage."));
  book.sections.emplace_back(foreword);
  model::Part part;
  part.id = "part";
  part.title = "The Coast";
  part.subtitle = "Along the shore";
  book.sections.emplace_back(part);
  auto first = chapter("ch-1", "Salt Lanterns");
  first.subtitle = "A beginning";
  first.nodes.emplace_back(heading(1, "Never Listed"));
  first.nodes.emplace_back(heading(2, "Low Water"));
  first.nodes.emplace_back(heading(3, "Deep Channel"));
  book.sections.emplace_back(first);
  auto ebook_only = chapter("ch-ebook", "Only In The Ebook");
  ebook_only.included_in_platforms = std::vector<std::string>{"epub"};
  book.sections.emplace_back(ebook_only);
  book.sections.emplace_back(chapter("ch-2", "Harbour Bells"));
  book.sections.emplace_back(chapter("ch-3", "Mooring Lines"));
  auto numbered = chapter("ch-4", "");
  numbered.chapter_number = 4;
  book.sections.emplace_back(numbered);
  book.sections.emplace_back(chapter("ch-5", ""));
  model::BackMatterBlock glossary;
  glossary.id = "glossary";
  glossary.role = "glossary";
  glossary.title = "Glossary of the Coast";
  glossary.nodes.emplace_back(paragraph("gl-p", "Flats: the shore the tide leaves."));
  book.sections.emplace_back(glossary);
  book.export_settings.print.include_table_of_contents = true;
  return book;
}

struct Line {
  std::string title;
  std::uint32_t index;
  std::uint8_t style;
  float indent;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "{" << l.title << ", " << l.index << ", style " << int(l.style) << ", indent " << l.indent << "}";
}

std::vector<Line> lines_of(const model::Book& book) {
  std::vector<Line> lines;
  for (const auto& e : contents_entries(book)) lines.push_back({e.title, e.index, e.style, e.indent_mm});
  return lines;
}

// A section out of print takes no index; an excluded one does. Without settings the part's
// subtitle shows and the chapter's does not; numbered and untitled chapters get their words.
TEST(ContentsEntries, IndexTitlesAndSettings) {
  auto book = contents_book();
  EXPECT_EQ(lines_of(book), (std::vector<Line>{{"Title Page", 1, 0, 0},
                                               {"Copyright", 2, 0, 0},
                                               {"Foreword by Maren Holt", 3, 0, 0},
                                               {"The Coast: Along the shore", 4, 1, 0},
                                               {"Salt Lanterns", 5, 0, 6},
                                               {"Harbour Bells", 6, 0, 6},
                                               {"Mooring Lines", 7, 0, 6},
                                               {"Chapter 4", 8, 0, 6},
                                               {"Untitled Chapter", 9, 0, 6},
                                               {"Glossary of the Coast", 10, 0, 0}}));

  model::TocSettings settings;
  settings.show_chapter_subtitles = true;
  settings.include_subheadings = true;
  settings.subheading_levels = 1;  // level 2 only
  settings.roman_numerals_front_matter = true;
  settings.excluded_section_ids = {"fm-copyright", "ch-2"};
  book.toc_settings = settings;
  EXPECT_EQ(lines_of(book), (std::vector<Line>{{"i. Title Page", 1, 0, 0},
                                               {"ii. Foreword by Maren Holt", 3, 0, 0},
                                               {"The Coast", 4, 1, 0},
                                               {"Salt Lanterns: A beginning", 5, 0, 6},
                                               {"Low Water", 0, 2, 12},
                                               {"Mooring Lines", 7, 0, 6},
                                               {"Chapter 4", 8, 0, 6},
                                               {"Untitled Chapter", 9, 0, 6},
                                               {"Glossary of the Coast", 10, 0, 0}}));
}

// A display name stands in the contents as the author wrote it, for matter entries and for the
// sections of a volume alike; a blank one gives way to the title.
TEST(ContentsEntries, DisplayNamesStandAsWritten) {
  model::Book book;
  model::FrontMatterBlock foreword;
  foreword.id = "fw";
  foreword.role = "foreword";
  foreword.title = "Foreword";
  foreword.display_name = " A Word Before ";
  model::BackMatterBlock glossary;
  glossary.id = "gl";
  glossary.role = "glossary";
  glossary.title = "Glossary";
  glossary.display_name = "  ";
  model::Volume volume;
  volume.id = "vol";
  volume.title = "Volume One";
  model::Part part;
  part.id = "part";
  part.title = "The Coast";
  part.display_name = "  Along the Coast";
  model::BackMatterBlock notes;
  notes.id = "notes";
  notes.role = "other";
  notes.title = "Notes";
  notes.display_name = "Notes to Volume One ";
  volume.sections = {part, notes};
  book.sections = {foreword, volume, glossary};
  EXPECT_EQ(lines_of(book), (std::vector<Line>{{" A Word Before ", 1, 0, 0},
                                               {"Volume One", 2, 1, 0},
                                               {"  Along the Coast", 3, 0, 6},
                                               {"Notes to Volume One ", 4, 0, 6},
                                               {"Glossary", 5, 0, 0}}));

  // Leaving the volume's own line out leaves its sections listed, each by its own id, and the
  // volume keeps its number; a section left out by its id still takes one.
  model::TocSettings settings;
  settings.excluded_section_ids = {"vol", "part"};
  book.toc_settings = settings;
  EXPECT_EQ(lines_of(book), (std::vector<Line>{{" A Word Before ", 1, 0, 0},
                                               {"Notes to Volume One ", 4, 0, 6},
                                               {"Glossary", 5, 0, 0}}));

  // A blank title of its own gives way to the role's title: a line of leaders alone would name
  // nothing.
  book.toc_settings.reset();
  model::BackMatterBlock thanks;
  thanks.id = "thanks";
  thanks.role = "acknowledgments";
  thanks.title = "   ";
  book.sections = {thanks};
  EXPECT_EQ(lines_of(book), (std::vector<Line>{{"Acknowledgments", 1, 0, 0}}));
}

class ContentsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-contents-pages-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  Result<PdfExportResult> export_book(const model::Book& book, const std::string& name) {
    auto exported = run_pdf_export({book, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    pdf_ = root_ / (name + ".pdf");
    if (exported) std::ofstream(pdf_, std::ios::binary) << exported->bytes;
    return exported;
  }

  std::string page_text(std::uint32_t page, const std::string& options = "-layout") {
    const std::string p = std::to_string(page);
    return run("pdftotext " + options + " -f " + p + " -l " + p + " '" + pdf_.string() + "' -");
  }

  // The physical page the contents open on.
  static std::uint32_t contents_page(const PdfExportResult& exported) {
    for (const auto& page : exported.pages)
      if (page.section_id == "contents") return page.number;
    return 0;
  }

  fs::path root_, pdf_;
};

// The contents line of the title, as pdftotext lays it out: the title, a ". " leader, the label.
bool has_entry(const std::string& text, const std::string& title, const std::string& label) {
  const std::regex line("(^|\\n) *" + title + " ?(\\. ?){3,} *" + label + " *(\\n|$)");
  return std::regex_search(text, line);
}

TEST_F(ContentsPages, HeadingInTheBooksLanguageAndLeadersToThePagesOfTheSecondPass) {
  auto book = contents_book();
  book.metadata.language = "de-AT";
  auto exported = export_book(book, "german");
  ASSERT_TRUE(exported);
  const auto page = contents_page(*exported);
  ASSERT_GT(page, 0u);
  const std::string text = page_text(page);
  EXPECT_NE(text.find("Inhalt"), std::string::npos) << text;
  EXPECT_EQ(text.find("Contents"), std::string::npos) << text;
  const auto& labels = exported->facts.section_labels;
  for (const char* id : {"part", "ch-1", "ch-3", "glossary", "foreword"}) ASSERT_TRUE(labels.count(id)) << id;
  EXPECT_EQ(labels.count("contents"), 0u) << "the contents are no section of the book";
  EXPECT_TRUE(has_entry(text, "The Coast: Along the shore", labels.at("part"))) << text;
  EXPECT_TRUE(has_entry(text, "Salt Lanterns", labels.at("ch-1"))) << text;
  EXPECT_TRUE(has_entry(text, "Mooring Lines", labels.at("ch-3"))) << text;
  EXPECT_TRUE(has_entry(text, "Kapitel 4", labels.at("ch-4"))) << text;
  EXPECT_TRUE(has_entry(text, "Glossary of the Coast", labels.at("glossary"))) << text;
  EXPECT_TRUE(has_entry(text, "Foreword by Maren Holt", labels.at("foreword"))) << text;
  EXPECT_EQ(text.find("Only In The Ebook"), std::string::npos) << text;
  // The part's line is set larger than a chapter's.
  const std::string boxes = page_text(page, "-bbox");
  auto height_of = [&](const std::string& word) {
    const auto end = boxes.find(">" + word + "</word>");
    if (end == std::string::npos) return 0.0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::sscanf(boxes.c_str() + boxes.rfind("<word", end),
                "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1);
    return y1 - y0;
  };
  ASSERT_GT(height_of("Mooring"), 0);
  EXPECT_NEAR(height_of("Coast:") / height_of("Mooring"), 1.15, 0.03);
}

// A pass that knows no pages yet (the first) lists every entry under its running index, the
// number a section out of print does not take.
TEST_F(ContentsPages, AFirstPassShowsTheRunningIndex) {
  const auto book = contents_book();
  PictureSource pictures(root_ / "book", book.assets);
  BuildRequest request{.previous_pass = std::nullopt,  // a first pass: no pages known yet
                       .book = book,
                       .project_folder = root_ / "book",
                       .watermark = false,
                       .pictures = pictures,
                       .line_breaks = nullptr,
                       .draft = false,
                       .tag_editable = false,
                       .fonts = nullptr};
  auto built = build_pdf_document(request);
  ASSERT_TRUE(built) << built.error();
  auto bytes = pdfwriter::save_pdf_document(*built->document);
  ASSERT_TRUE(bytes);
  pdf_ = root_ / "first-pass.pdf";
  std::ofstream(pdf_, std::ios::binary) << *bytes;
  std::uint32_t page = 0;
  for (const auto& record : built->pages)
    if (record.section_id == "contents") page = record.number;
  ASSERT_GT(page, 0u);
  const std::string text = page_text(page);
  EXPECT_TRUE(has_entry(text, "Foreword by Maren Holt", "3")) << text;
  EXPECT_TRUE(has_entry(text, "The Coast: Along the shore", "4")) << text;
  EXPECT_TRUE(has_entry(text, "Salt Lanterns", "5")) << text;
  EXPECT_TRUE(has_entry(text, "Harbour Bells", "6")) << text;
  EXPECT_TRUE(has_entry(text, "Glossary of the Coast", "10")) << text;

  // A pass given the labels of the pass before prints them; an entry without one still shows its
  // running index.
  PageFacts pages_only;
  pages_only.page_labels = {"i", "ii", "iii", "1", "2", "3"};
  pages_only.anchor_pages["ch-1"] = 99;
  request.previous_pass = pages_only;
  request.toc_page_labels = std::map<std::string, std::string>{{"ch-2", "xlii"}};
  auto again = build_pdf_document(request);
  ASSERT_TRUE(again) << again.error();
  auto again_bytes = pdfwriter::save_pdf_document(*again->document);
  ASSERT_TRUE(again_bytes);
  std::ofstream(pdf_, std::ios::binary | std::ios::trunc) << *again_bytes;
  const std::string known = page_text(page);
  EXPECT_TRUE(has_entry(known, "Salt Lanterns", "5")) << known;
  EXPECT_TRUE(has_entry(known, "Harbour Bells", "xlii")) << known;
}

// Contents asked for a book of four chapters or more are set even when every section is left out
// of them: the heading alone, on a page of its own.
TEST_F(ContentsPages, ContentsWithEverySectionLeftOutStillTakeTheirPage) {
  auto book = contents_book();
  model::TocSettings settings;
  for (const auto& section : book.sections) settings.excluded_section_ids.push_back(exporting::section_id(section));
  book.toc_settings = settings;
  auto exported = export_book(book, "all-left-out");
  ASSERT_TRUE(exported);
  const auto page = contents_page(*exported);
  ASSERT_GT(page, 0u);
  const std::string text = page_text(page);
  EXPECT_NE(text.find("Contents"), std::string::npos) << text;
  EXPECT_EQ(text.find("Salt Lanterns"), std::string::npos) << text;
  ASSERT_LT(page, exported->pages.size());
  EXPECT_EQ(exported->pages[page].section_id, "foreword");
}

// Unnumbered contents carry no folio and hand their first number to the page after them.
TEST_F(ContentsPages, UnnumberedContentsLeaveTheirNumberToTheNextPage) {
  auto book = contents_book();
  auto numbered = export_book(book, "numbered");
  ASSERT_TRUE(numbered);
  const auto page = contents_page(*numbered);
  ASSERT_GT(page, 0u);
  const std::string first_label = numbered->pages[page - 1].label;
  ASSERT_FALSE(first_label.empty());
  EXPECT_TRUE(numbered->pages[page - 1].folio_printed);

  book.toc_settings = model::TocSettings{};
  book.toc_settings->show_part_subtitles = true;
  book.toc_settings->number_contents_pages = false;
  auto unnumbered = export_book(book, "unnumbered");
  ASSERT_TRUE(unnumbered);
  ASSERT_EQ(contents_page(*unnumbered), page);
  EXPECT_FALSE(unnumbered->pages[page - 1].folio_printed);
  ASSERT_EQ(unnumbered->pages[page].section_id, "foreword");
  EXPECT_EQ(unnumbered->pages[page].label, first_label);
  // The foreword's page prints that number, as pdftotext reads it.
  const std::string foreword = page_text(page + 1, "-raw");
  EXPECT_TRUE(std::regex_search(foreword, std::regex("(^|\\n)" + first_label + "\\s*(\\n|$)"))) << foreword;
  EXPECT_FALSE(std::regex_search(page_text(page, "-raw"), std::regex("(^|\\n)" + first_label + "\\s*(\\n|$)")));
}

// Contents over two pages: both carry the contents label as their running head (the first above
// its own heading), and the page after them goes back to the book's own heads.
TEST_F(ContentsPages, ContentsPagesRunUnderTheContentsLabel) {
  auto book = contents_book();
  book.export_settings.print.include_running_headers = true;
  for (int i = 1; i <= 40; ++i)
    book.sections.emplace_back(chapter("extra-" + std::to_string(i), "Further Soundings " + std::to_string(i)));
  auto exported = export_book(book, "heads");
  ASSERT_TRUE(exported);
  const auto page = contents_page(*exported);
  ASSERT_GT(page, 0u);
  ASSERT_EQ(exported->pages[page].section_id, "");  // the contents' second page
  const std::string first = page_text(page, "-raw");
  const std::regex contents_line("(^|\\n)Contents\\s*(\\n|$)");
  EXPECT_EQ(std::distance(std::sregex_iterator(first.begin(), first.end(), contents_line), std::sregex_iterator()), 2)
      << first;
  const std::string second = page_text(page + 1, "-raw");
  EXPECT_TRUE(std::regex_search(second, std::regex("(^|\\n)Contents\\s*\\n"))) << second;
  EXPECT_NE(second.find("Further Soundings 40"), std::string::npos) << second;
}

// A title too long for its line is wrapped, never cut short: its last line carries the leader
// and the page label.
TEST_F(ContentsPages, ALongTitleWrapsWithTheLabelOnItsLastLine) {
  auto book = contents_book();
  const std::string title =
      "The Night the Harbour Lamps Went Out One After Another Along the Whole Grey Coast of Maren";
  book.sections.insert(book.sections.end() - 1, chapter("ch-long", title));
  auto exported = export_book(book, "long-title");
  ASSERT_TRUE(exported);
  const auto page = contents_page(*exported);
  ASSERT_GT(page, 0u);
  const std::string text = page_text(page);
  ASSERT_TRUE(exported->facts.section_labels.count("ch-long"));
  const std::string label = exported->facts.section_labels.at("ch-long");
  EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
  EXPECT_NE(text.find("The Night the Harbour"), std::string::npos) << text;
  EXPECT_TRUE(has_entry(text, "[A-Za-z ]*of Maren", label)) << text;
  // The first line ends before the title does.
  const auto first = text.find("The Night the Harbour");
  const std::string first_line = text.substr(first, text.find('\n', first) - first);
  EXPECT_EQ(first_line.find("Maren"), std::string::npos) << text;
}

// A right-hand chapter start also puts the contents on a right-hand page.
TEST_F(ContentsPages, RectoStartMovesContentsFromPageFourToFive) {
  auto book = contents_book();
  model::FrontMatterBlock dedication;
  dedication.id = "dedication";
  dedication.role = "dedication";
  dedication.nodes.emplace_back(paragraph("dd-p", "For the lamp keepers."));
  book.sections.insert(book.sections.begin() + 2, dedication);  // after the title and copyright pages
  auto plain = export_book(book, "plain-start");
  ASSERT_TRUE(plain);
  EXPECT_EQ(contents_page(*plain), 4u);
  book.export_settings.print.recto_chapter_start = true;
  auto recto = export_book(book, "recto-start");
  ASSERT_TRUE(recto);
  EXPECT_EQ(contents_page(*recto), 5u);
  EXPECT_TRUE(recto->pages[3].blank);
}

// Drawn on the fresh page they are given, the contents keep it; their pages are matter pages,
// numbered at the place handed over.
TEST(ContentsPagesDrawn, TakeTheirFreshPageAsMatterPagesNumberedWhereTheyAreTold) {
  const auto book = contents_book();
  const fonts::FontTable fonts;
  auto context = make_writer_context("t", {152.4f, 228.6f, 15, 15, 15, 15, 0}, book.style_profiles.front(), fonts);
  context->finishing.page_number_position = "bottom_center";
  ASSERT_TRUE(draw_contents_pages(*context, book, nullptr, true, true, "top_outside", false, nullptr, false, false));
  EXPECT_TRUE(context->in_matter_section);
  EXPECT_EQ(context->finishing.page_number_position, "top_outside");
  ASSERT_GE(context->pages.size(), 2u);
  EXPECT_EQ(context->pages.front().section_id, "contents") << "no page was left before them";
  EXPECT_FALSE(context->pages.front().blank);
}

// The author's own contents page ("toc") prints what the author wrote on it, and no contents are
// generated, whether or not the print settings ask for them.
TEST_F(ContentsPages, TheAuthorsContentsPagePrintsItsOwnLinesAndNoneAreGenerated) {
  for (const bool asked : {true, false}) {
    auto book = contents_book();
    book.export_settings.print.include_table_of_contents = asked;
    model::FrontMatterBlock own;
    own.id = "own-toc";
    own.role = "toc";
    own.title = "Soundings";
    own.nodes.emplace_back(paragraph("own-p", "The coast, then the harbour, then the open sea."));
    book.sections.insert(book.sections.begin() + 2, own);  // after the title and copyright pages
    auto exported = export_book(book, asked ? "own-toc-asked" : "own-toc");
    ASSERT_TRUE(exported);
    EXPECT_EQ(contents_page(*exported), 0u);
    std::uint32_t page = 0;
    for (const auto& record : exported->pages)
      if (record.section_id == "own-toc") page = record.number;
    ASSERT_GT(page, 0u);
    const std::string text = page_text(page, "-raw");
    EXPECT_NE(text.find("Soundings"), std::string::npos) << text;
    EXPECT_NE(text.find("then the open sea."), std::string::npos) << text;
    EXPECT_EQ(text.find("Contents"), std::string::npos) << text;
    EXPECT_EQ(text.find("Salt Lanterns"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace sorvel::print
