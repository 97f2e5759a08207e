// Where each manuscript block falls: the share of every page it covers, recorded as it is drawn
// when the build asks for it, and a block the page design sets in a box of its own placed where
// the flow reaches it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "src/export/print/driver/document_builder.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

model::Chapter& first_chapter(model::Book& book) {
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section)) return *chapter;
  throw std::logic_error("the novel has a chapter");
}

class BlockPages : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-block-pages-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  Result<PdfBuildResult> build(const model::Book& book, bool record) {
    PictureSource pictures(root_ / "book", book.assets);
    BuildRequest request{.previous_pass = std::nullopt,
                         .book = book,
                         .project_folder = root_ / "book",
                         .watermark = false,
                         .pictures = pictures,
                         .line_breaks = nullptr,
                         .draft = false,
                         .tag_editable = false,
                         .fonts = nullptr,
                         .record_block_pages = record};
    auto built = build_pdf_document(request);
    if (built) {
      auto bytes = pdfwriter::save_pdf_document(*built->document);
      if (bytes) std::ofstream(root_ / "book.pdf", std::ios::binary) << *bytes;
    }
    return built;
  }

  fs::path root_;
};

TEST_F(BlockPages, ABlockOverAPageBreakCoversTheFootOfOneAndTheHeadOfTheNext) {
  auto book = test_support::short_novel(1, 1500);
  auto unrecorded = build(book, false);
  ASSERT_TRUE(unrecorded) << unrecorded.error();
  EXPECT_FALSE(unrecorded->block_pages) << "nothing is recorded unless asked for";

  auto built = build(book, true);
  ASSERT_TRUE(built) << built.error();
  ASSERT_TRUE(built->block_pages);
  const auto& spans = *built->block_pages;
  std::set<std::string> ids;
  std::set<float> foot_limits, head_limits;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const auto& span = spans[k];
    ids.insert(span.block_id);
    EXPECT_FALSE(span.placed);
    EXPECT_LE(0, span.top);
    EXPECT_LT(span.top, span.bottom) << span.block_id;
    EXPECT_LE(span.bottom, 1);
    if (k + 1 < spans.size() && spans[k + 1].block_id == span.block_id) {
      EXPECT_EQ(spans[k + 1].page, span.page + 1) << span.block_id;
      foot_limits.insert(span.bottom);
      head_limits.insert(spans[k + 1].top);
    }
  }
  for (const auto& node : first_chapter(book).nodes)
    EXPECT_EQ(ids.count(std::visit([](const auto& block) { return block.id; },
                                   static_cast<const model::ContentNodeVariant&>(node))),
              1u)
        << "every block of the chapter is recorded";
  // Paragraphs run over the page breaks: each ends its first page on the bottom margin and goes
  // on from the top margin of the next.
  ASSERT_FALSE(foot_limits.empty());
  EXPECT_EQ(foot_limits.size(), 1u);
  EXPECT_EQ(head_limits.size(), 1u);
  EXPECT_LT(*head_limits.begin(), 0.2f);
  EXPECT_GT(*foot_limits.begin(), 0.8f);
}

// A playlist or listening cue the print leaves out is passed over at once: it covers no page,
// as if it were not in the chapter.
TEST_F(BlockPages, APlaylistOrCueLeftOutOfPrintCoversNoPage) {
  struct Case {
    const char* what;
    bool playlist_visible;
    model::ListeningCueMode cue_mode;
    std::optional<bool> cues_in_print;
  };
  const Case cases[] = {
      {"hidden playlist and hidden cue", false, model::ListeningCueMode::hidden, std::nullopt},
      {"cues left out of the print", false, model::ListeningCueMode::inline_, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = test_support::short_novel(1, 300);
    book.export_settings.include_listening_cues_in_print = c.cues_in_print;
    auto& chapter = first_chapter(book);
    model::PlaylistBlock playlist;
    playlist.id = "left-out-playlist";
    playlist.print.visible = c.playlist_visible;
    model::ListeningCueBlock cue;
    cue.id = "left-out-cue";
    cue.playlist_id = playlist.id;
    cue.print.mode = c.cue_mode;
    chapter.nodes.insert(chapter.nodes.begin() + 1, model::ContentNode{cue});
    chapter.nodes.insert(chapter.nodes.begin() + 1, model::ContentNode{playlist});

    auto built = build(book, true);
    ASSERT_TRUE(built) << built.error();
    ASSERT_TRUE(built->block_pages);
    bool others = false;
    for (const auto& span : *built->block_pages) {
      EXPECT_NE(span.block_id, "left-out-playlist");
      EXPECT_NE(span.block_id, "left-out-cue");
      others = others || !span.placed;
    }
    EXPECT_TRUE(others) << "the chapter's other blocks are recorded";
  }
}

// Only a paragraph flows on beside a wrapped picture: a note set where it stands starts below it.
TEST_F(BlockPages, ANoteInTheFlowStartsBelowAWrappedPicture) {
  auto book = test_support::short_novel(1, 1500);
  test_support::add_png_asset(book, root_ / "book", "tall", test_support::banded_png(600, 1200));
  auto& chapter = first_chapter(book);
  model::ImageNode picture;
  picture.id = "tall-picture";
  picture.asset_id = "tall";
  picture.wrap = "left";
  picture.width_pct = 40;
  model::FootnoteNode note;
  note.id = "loose-note";
  note.marker = "9";
  note.content = {model::TextRun{}};
  note.content[0].text = "A note nothing calls.";
  chapter.nodes.insert(chapter.nodes.begin() + 1, model::ContentNode{note});
  chapter.nodes.insert(chapter.nodes.begin() + 1, model::ContentNode{picture});

  auto built = build(book, true);
  ASSERT_TRUE(built) << built.error();
  const BlockPageSpan* picture_span = nullptr;
  const BlockPageSpan* note_span = nullptr;
  for (const auto& span : *built->block_pages) {
    if (span.block_id == "tall-picture") picture_span = &span;  // the page it ends on
    if (span.block_id == "loose-note" && !note_span) note_span = &span;
  }
  ASSERT_TRUE(picture_span && note_span);
  ASSERT_EQ(note_span->page, picture_span->page);
  // 40 % of the column is some 80 mm of picture, over a third of the page's height: the note's
  // line stands below it, not a line under its top.
  EXPECT_GT(note_span->bottom, picture_span->top + 0.3f);
}

// The pass's working copy reads a frame set in the reading flow into its chapter, after the block
// it reads after: a paragraph of the flow at the frame's size, not a box.
TEST_F(BlockPages, AnInlineFrameReadsIntoItsChapterAsAParagraphOfTheFlow) {
  auto book = test_support::short_novel(1, 1500);
  auto& chapter = first_chapter(book);
  model::Paragraph before;
  before.id = "before-aside";
  before.runs = {model::TextRun{}};
  before.runs[0].text = "Unboxed";
  chapter.nodes.insert(chapter.nodes.begin() + 2, model::ContentNode{before});
  model::PrintPageObject::Text frame;
  frame.id = "aside";
  frame.reading_section = chapter.id;
  frame.reading_after = "before-aside";
  frame.wrap = "inline";
  frame.runs = {model::TextRun{}};
  frame.runs[0].text = "Boxed aside";
  frame.size_pt = 10;
  frame.padding_pt = 4;
  frame.width = 0.5f;
  frame.height = 0.1f;
  book.export_settings.print.page_objects = {model::PrintPageObject{frame}};

  auto built = build(book, true);
  ASSERT_TRUE(built) << built.error();
  const auto& spans = *built->block_pages;
  std::size_t at = 0;
  while (at < spans.size() && spans[at].block_id != "aside") ++at;
  ASSERT_LT(at, spans.size());
  ASSERT_GT(at, 0u);
  EXPECT_FALSE(spans[at].placed);
  EXPECT_EQ(spans[at - 1].block_id, "before-aside");
  EXPECT_GE(spans[at].top, spans[at - 1].bottom - 0.02f) << "the frame's text follows the block it reads after";

  const std::string text = test_support::run("pdftotext '" + (root_ / "book.pdf").string() + "' -");
  EXPECT_NE(text.find("Boxed aside"), std::string::npos);
  EXPECT_NE(text.find("Unboxed"), std::string::npos);
}

// A section laid out "page_foot" is measured before it is drawn: the half line below its heading
// (none here) comes first, then its body (one line and the paragraph spacing after it) ends on the
// bottom limit, so its line starts that much above it.
TEST_F(BlockPages, APlacedOpeningIsMeasuredThenDrawnWhereItsMeasureSendsIt) {
  auto book = test_support::short_novel(1, 1500);
  model::FrontMatterBlock foot;
  foot.id = "at-the-foot";
  foot.role = "other";
  foot.layout = std::string("page_foot");
  model::Paragraph line;
  line.id = "alone";
  line.runs = {model::TextRun{}};
  line.runs[0].text = "Alone at the foot.";
  foot.nodes = {model::ContentNode{line}};
  book.sections.insert(book.sections.begin(), model::Section{foot});

  auto built = build(book, true);
  ASSERT_TRUE(built) << built.error();
  const auto& spans = *built->block_pages;
  // The page's height from the PDF, its bottom margin from a paragraph that runs over a page.
  const std::string info = test_support::run("pdfinfo '" + (root_ / "book.pdf").string() + "'");
  double width_pt = 0, height_pt = 0;
  const auto size_at = info.find("Page size:");
  ASSERT_NE(size_at, std::string::npos) << info;
  std::sscanf(info.c_str() + size_at, "Page size: %lf x %lf", &width_pt, &height_pt);
  const double page_mm = height_pt * 0.35277778;
  double margin_bottom = -1;
  for (std::size_t k = 0; k + 1 < spans.size(); ++k)
    if (spans[k + 1].block_id == spans[k].block_id) margin_bottom = (1 - spans[k].bottom) * page_mm;
  ASSERT_GT(margin_bottom, 0);

  const auto style = print_style_of(book);
  const double em = style.typography.base_font_size_pt * 0.35277778;
  const double line_advance = em * style.typography.line_height_multiplier;
  const double spacing = style.typography.paragraph_spacing_em * em;
  const auto alone =
      std::find_if(spans.begin(), spans.end(), [](const auto& s) { return s.block_id == "alone"; });
  ASSERT_NE(alone, spans.end());
  const double start_cursor = page_mm * (1 - alone->top) - em;
  EXPECT_NEAR(start_cursor, margin_bottom + line_advance + spacing, 0.05);
}

}  // namespace
}  // namespace sorvel::print
