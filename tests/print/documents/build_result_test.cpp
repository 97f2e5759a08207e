// What one composition hands back beside the document: the families its fonts were loaded as,
// the folio its body reached, whether it was set as Large Print, and that a draft learns what
// the final pass would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "tests/print/book_fixtures.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

class BuildResult : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-build-result-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  Result<PdfBuildResult> build(const model::Book& book, bool record_print_risks = false) {
    PictureSource pictures(root_ / "book", book.assets);
    return build_pdf_document(BuildRequest{.record_print_risks = record_print_risks,
                                           .book = book,
                                           .project_folder = root_ / "book",
                                           .pictures = pictures});
  }

  fs::path root_;
};

// A draft places its lines without drawing or measuring them again; what it learns about its
// pages is still what a final pass learns: the page facts (index marks and notes among them),
// the places, the chapters' first pages, the page records and the line log.
TEST_F(BuildResult, ADraftLearnsWhatTheFinalPassLearns) {
  auto book = test_support::short_novel(3, 4000);
  int marked = 0, noted = 0;
  for (auto& section : book.sections) {
    auto* chapter = std::get_if<model::Chapter>(&section);
    if (!chapter) continue;
    std::vector<model::ContentNode> notes;
    for (auto& node : chapter->nodes) {
      auto* paragraph = std::get_if<model::Paragraph>(&node);
      if (!paragraph || paragraph->runs.empty()) continue;
      if (++marked % 3 == 0) paragraph->runs.front().index_ref = "m" + std::to_string(marked);
      if (marked % 7 == 0) {
        model::TextRun call;
        call.text = "*";
        call.footnote_ref = "n" + std::to_string(++noted);
        paragraph->runs.push_back(call);
        model::FootnoteNode note;
        note.id = *call.footnote_ref;
        note.marker = "*";
        model::TextRun words;
        words.text = "A note at the foot of the page, long enough to take a line or two of its own there.";
        note.content = {words};
        notes.emplace_back(note);
      }
    }
    chapter->nodes.insert(chapter->nodes.end(), notes.begin(), notes.end());
  }
  ASSERT_GT(noted, 2);
  // One chapter prints no folios: the draft must tell its pages from the others'.
  int chapters = 0;
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && ++chapters == 2)
      chapter->show_page_number = false;
  PictureSource pictures(root_ / "book", book.assets);
  auto draft = build_pdf_document(BuildRequest{.book = book,
                                               .project_folder = root_ / "book",
                                               .pictures = pictures,
                                               .draft = true,
                                               .record_block_pages = true});
  auto final_pass = build_pdf_document(BuildRequest{
      .book = book, .project_folder = root_ / "book", .pictures = pictures, .record_block_pages = true});
  ASSERT_TRUE(draft) << draft.error();
  ASSERT_TRUE(final_pass) << final_pass.error();
  EXPECT_GT(draft->facts.anchor_pages.size(), 10u);
  EXPECT_GE(draft->facts.note_pages.size(), static_cast<std::size_t>(noted));
  EXPECT_EQ(draft->facts, final_pass->facts);
  EXPECT_EQ(draft->places, final_pass->places);
  EXPECT_EQ(draft->chapter_start_pages, final_pass->chapter_start_pages);
  EXPECT_EQ(draft->passage_anchors, final_pass->passage_anchors);
  EXPECT_EQ(draft->statistics.lines, final_pass->statistics.lines);
  ASSERT_EQ(draft->pages.size(), final_pass->pages.size());
  // The draft draws no folio, yet knows which pages print one (front matter, openings, blanks).
  const auto prints_folio = [](const PageRecord& page) { return page.folio_printed; };
  EXPECT_TRUE(std::any_of(draft->pages.begin(), draft->pages.end(), prints_folio));
  EXPECT_FALSE(std::all_of(draft->pages.begin(), draft->pages.end(), prints_folio));
  for (std::size_t i = 0; i < draft->pages.size(); ++i) {
    EXPECT_EQ(draft->pages[i].label, final_pass->pages[i].label) << i;
    EXPECT_EQ(draft->pages[i].blank, final_pass->pages[i].blank) << i;
    EXPECT_EQ(draft->pages[i].section_id, final_pass->pages[i].section_id) << i;
    EXPECT_EQ(draft->pages[i].folio_printed, final_pass->pages[i].folio_printed) << i;
  }
  ASSERT_EQ(draft->line_log.size(), final_pass->line_log.size());
  for (std::size_t i = 0; i < draft->line_log.size(); ++i) {
    EXPECT_EQ(draft->line_log[i].page, final_pass->line_log[i].page) << i;
    EXPECT_EQ(draft->line_log[i].baseline_mm, final_pass->line_log[i].baseline_mm) << i;
  }
  ASSERT_TRUE(draft->block_pages && final_pass->block_pages);
  ASSERT_EQ(draft->block_pages->size(), final_pass->block_pages->size());
  for (std::size_t i = 0; i < draft->block_pages->size(); ++i)
    EXPECT_EQ((*draft->block_pages)[i].page, (*final_pass->block_pages)[i].page) << i;
  pdfwriter::drop_pdf_document(draft->document);
  pdfwriter::drop_pdf_document(final_pass->document);
}

// The risks a pass placed come back with its document when the request asks for them, and only
// then; a collector waiting in the thread's slot is the driver's to fill, never the pass's.
TEST_F(BuildResult, PrintRisksComeBackWhenAskedFor) {
  auto book = test_support::short_novel(2, 2400);
  test_support::add_png_asset(book, root_ / "book", "plate", test_support::banded_png(300, 200));
  model::ImageNode figure;
  figure.id = "figure";
  figure.asset_id = "plate";
  figure.display_style = "photograph";
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section)) chapter->nodes.emplace_back(figure);
  const auto waiting = domain::begin_print_risk_measurement();
  auto plain = build(book);
  auto recorded = build(book, true);
  domain::take_print_risk_collector();
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_TRUE(recorded) << recorded.error();
  EXPECT_TRUE(plain->print_risks.images.empty() && plain->print_risks.hairlines.empty() &&
              plain->print_risks.fragments.empty());
  const auto& risks = recorded->print_risks;
  ASSERT_EQ(risks.images.size(), 2u) << "one for each chapter's photograph";
  EXPECT_EQ(risks.images.front().asset_id, "plate");
  EXPECT_EQ(risks.images.front().pixel_width, 300u);
  EXPECT_EQ(risks.hairlines.size(), 2u) << "each photograph's edge";
  ASSERT_FALSE(risks.fragments.empty());
  EXPECT_LE(risks.fragments.back().page, recorded->pages.size());
  EXPECT_TRUE(waiting->images.empty() && waiting->hairlines.empty() && waiting->fragments.empty());
}

// The index of the next pass is told each mark's page by the mark's own id: the label and the
// number of the page the marked words were set on, and the page count beside them; a heading
// set from its runs marks its page too.
TEST_F(BuildResult, EachIndexMarkComesBackWithThePageItFellOn) {
  auto book = test_support::short_novel(3, 3000);
  std::vector<std::string> marks;
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section))
      for (auto& node : chapter->nodes)
        if (auto* paragraph = std::get_if<model::Paragraph>(&node); paragraph && !paragraph->runs.empty())
          if (marks.size() < 40) {
            marks.push_back("m" + std::to_string(marks.size()));
            paragraph->runs.back().index_ref = marks.back();
          }
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->nodes.size() > 4) {
      model::Heading heading;
      heading.id = "marked-heading";
      heading.level = 2;
      heading.text = "Marked heading";
      heading.runs.emplace(2);
      (*heading.runs)[0].text = "Marked ";
      (*heading.runs)[1].text = "heading";
      (*heading.runs)[1].italic = true;
      (*heading.runs)[1].index_ref = "heading-mark";
      chapter->nodes.insert(chapter->nodes.begin() + 4, heading);
      marks.push_back("heading-mark");
      break;
    }
  auto built = build(book);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->last_page_number, built->pages.size());
  ASSERT_EQ(built->index_page_labels.size(), marks.size());
  ASSERT_EQ(built->index_page_numbers.size(), marks.size());
  std::uint32_t first = 0, last = 0;
  for (const auto& mark : marks) {
    ASSERT_TRUE(built->index_page_numbers.count(mark)) << mark;
    const std::uint32_t page = built->index_page_numbers.at(mark);
    ASSERT_GE(page, 1u);
    ASSERT_LE(page, built->pages.size());
    EXPECT_EQ(built->index_page_labels.at(mark), built->pages[page - 1].label) << mark;
    if (!first) first = page;
    last = page;
  }
  EXPECT_GT(last, first) << "the marks run over several pages";
  pdfwriter::drop_pdf_document(built->document);
}

TEST_F(BuildResult, TheFontReportNamesTheFamilyOfEachLoadedRole) {
  auto book = test_support::short_novel(1, 300);
  book.style_profiles.front().typography.body_font_family = "Work Sans";
  auto built = build(book);
  ASSERT_TRUE(built) << built.error();
  const auto& report = built->font_report;
  const auto role = [&](fonts::SlotKind kind) {
    return std::find_if(report.begin(), report.end(), [&](const auto& entry) { return entry.kind == kind; });
  };
  ASSERT_NE(role(fonts::SlotKind::Body), report.end());
  EXPECT_EQ(role(fonts::SlotKind::Body)->family, "Work Sans");
  EXPECT_TRUE(role(fonts::SlotKind::Body)->italic);
  ASSERT_NE(role(fonts::SlotKind::Heading), report.end());
  EXPECT_EQ(role(fonts::SlotKind::Heading)->family, "Gelasio");
  EXPECT_EQ(report.front().kind, fonts::SlotKind::Body) << "the body's family comes first";
}

TEST_F(BuildResult, TheLastFolioIsTheFolioTheBodyReached) {
  auto book = test_support::short_novel(2, 2400);
  auto built = build(book);
  ASSERT_TRUE(built) << built.error();
  ASSERT_GT(built->last_folio, 1u);
  EXPECT_EQ(std::to_string(built->last_folio), built->pages.back().label);

  // Front matter only: the body never began, so no folio was reached.
  std::erase_if(book.sections, [](const auto& section) { return !std::holds_alternative<model::FrontMatterBlock>(section); });
  auto front_only = build(book);
  ASSERT_TRUE(front_only) << front_only.error();
  EXPECT_EQ(front_only->last_folio, 0u);
}

TEST_F(BuildResult, LargePrintIsToldByTheTrimSizesExactWords) {
  for (const auto& [name, large] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"Large Print 6 x 9 in", true}, {"6 x 9 in large print", false}, {std::nullopt, false}}) {
    auto book = test_support::short_novel(1, 300);
    book.export_settings.print.trim_size_name = name;
    auto built = build(book);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(built->large_print, large) << name.value_or("(none)");
  }
}

}  // namespace
}  // namespace sorvel::print
