// A word and the space after it are measured as one shaped text wherever a line is built from
// spans: a story card's centred or right-set row, and the stretches of a line beside a wrapped
// picture. Here a space at the end of a word is kerned to half its width, so that measuring the
// two apart shows.
#include <gtest/gtest.h>

#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "src/export/print/blocks/cards/styled_block_drawing.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/blocks/wrap/around_region.hpp"

namespace sorvel::print {
namespace {

namespace d = sorvel::domain;

// Every character is size / 10 mm wide, but a space that ends a longer text only half that.
class KernedSpaceMeasurer : public d::TextMeasurer {
 public:
  float text_width(const d::TextSlot&, std::string_view text, std::uint8_t, float size_pt) const override {
    float width = static_cast<float>(text.size());
    if (text.size() > 1 && text.back() == ' ') width -= 0.5f;
    return width * size_pt / 10;
  }
  bool has_loaded_font(const d::TextSlot&) const override { return true; }
  std::optional<float> small_caps_tracking_em() const override { return tracking_em; }
  std::optional<float> tracking_em;
};

d::StyledSpan span(std::string text, bool space_after) {
  d::StyledSpan s;
  s.text = std::move(text);
  s.space_after = space_after;
  return s;
}

struct Page {
  model::StyleProfile style;
  fonts::FontTable fonts;  // no faces: standard-face text, whose placements stay readable
  KernedSpaceMeasurer measurer;
  std::unique_ptr<PdfWriterContext> context;

  Page() {
    style.typography.base_font_size_pt = 10;
    style.typography.line_height_multiplier = 1;
    context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
    context->measurer = &measurer;
  }

  std::vector<double> text_positions() const {
    std::vector<double> xs;
    for (const auto& op : context->current_layer().operations)
      if (op.op == "Td") xs.push_back(std::get<double>(op.operands.at(0).value) / pt_per_mm);
    return xs;
  }
};

TEST(WordSpaceAdvance, ARightSetCardRowEndsAtTheRightEdge) {
  Page page;
  StyledBlockState state;
  state.measures.card_width = 100;
  state.measures.padding = 5;
  state.measures.inner_width = 90;
  StyledBlockRow left, right;
  left.kind = right.kind = StyledRowKind::text;
  left.size_pt = right.size_pt = 10;
  left.height = right.height = 5;
  left.role = "body";
  left.spans = {span("x", false)};
  right.role = "meta-right";
  right.spans = {span("aa", true), span("bb", false)};  // "aa " is 2.5 mm, "bb" 2 mm
  ASSERT_TRUE(draw_styled_block_rows(*page.context, {left, right}, state));
  const auto xs = page.text_positions();
  ASSERT_EQ(xs.size(), 3u);
  const double content_left = xs[0];
  const double right_edge = content_left + 90;
  EXPECT_NEAR(xs[1], right_edge - 4.5, 1e-3) << "the row's width: \"aa \" as one text, then \"bb\"";
  EXPECT_NEAR(xs[2], xs[1] + 2.5, 1e-3) << "the second word follows the kerned space";
  EXPECT_NEAR(xs[2] + 2, right_edge, 1e-3);
}

TEST(WordSpaceAdvance, AStretchBesideAPictureTakesWordsByTheirKernedSpaces) {
  // A full line of words of two characters: with each space at half width 2.5 mm a word, 45
  // words fill 112.4 mm; measured apart (3 mm a word) only 37 would.
  Page page;
  page.context->draft = true;
  d::PageScoreCollector collector;
  page.context->score_recorder = &collector;
  d::Hyphenator hyphenator;
  const d::LayoutContext layout{page.measurer, hyphenator};
  LineStatistics statistics;
  const ParagraphServices services{layout, statistics};
  ParagraphStyle style;
  style.size_pt = 10;
  std::string text;
  for (int i = 0; i < 60; ++i) text += i ? " aa" : "aa";
  model::TextRun run;
  run.text = text;
  TextWrapRegion region;
  region.left = 60;
  region.right = 100;
  region.top = 60;  // far below the cursor: the first lines run over the whole measure
  region.bottom = 20;
  region.clear_line = 20;
  region.side = WrapSide::left;
  ASSERT_NEAR(page.context->content_width_mm(), 112.4f, 1e-3);
  draw_paragraph_around_region(*page.context, services, {run}, style, region);
  ASSERT_EQ(collector.lines.size(), 2u);
  EXPECT_EQ(collector.lines[0].span_count, 45);
  EXPECT_EQ(collector.lines[1].span_count, 15);
}


// A paragraph line set at natural spacing (not justified) moves on by each word with its kerned
// space, and a centred or right-set line is placed by that width: the last span without its
// space, save in a centred block, which counts it too. In small capitals a line moves on by
// one space and the tracking instead.
TEST(WordSpaceAdvance, AParagraphLineAtNaturalSpacingTakesItsWordsWithTheirKernedSpaces) {
  struct Case {
    const char* name;
    const char* text;
    Alignment alignment;
    bool centred_block;
    bool small_caps;
    double first_x;  // from the left margin; the content is 112.4 mm wide
    double gap;      // from the first word's start to the second's
  };
  const double track = 0.05 * 10 * 0.35277778;  // 0.1763889 mm a character at 10 pt
  for (const Case& c : {
           Case{"flush right", "aa bb", Alignment::right, false, false, 112.4 - 4.5, 2.5},
           Case{"centred", "aa bb ", Alignment::centre, false, false, (112.4 - 4.5) / 2, 2.5},
           Case{"in a centred block", "aa bb ", Alignment::centre, true, false, (112.4 - 5.0) / 2, 2.5},
           // "AA" at 0.8 of the size with two tracked characters, then a space and its tracking.
           Case{"small capitals", "aa bb", Alignment::left, false, true, 0, 1.6 + 2 * track + 1 + track},
       }) {
    SCOPED_TRACE(c.name);
    Page page;
    page.measurer.tracking_em = 0.05f;
    d::Hyphenator hyphenator;
    const d::LayoutContext layout{page.measurer, hyphenator};
    LineStatistics statistics;
    const ParagraphServices services{layout, statistics};
    ParagraphStyle style;
    style.size_pt = 10;
    style.alignment = c.alignment;
    style.centred_block = c.centred_block;
    style.small_caps = c.small_caps;
    model::TextRun run;
    run.text = c.text;
    if (c.small_caps) run.small_caps = true;
    const double left = page.context->margin_left_mm;
    draw_paragraph(*page.context, services, {run}, style);
    const auto xs = page.text_positions();
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_NEAR(xs[0] - left, c.first_x, 1e-3);
    EXPECT_NEAR(xs[1] - xs[0], c.gap, 1e-3);
  }
}


// The page score takes a line as ragged only where its paragraph is set flush left: a centred
// or right-set paragraph's even lines are no ragged stack.
TEST(WordSpaceAdvance, OnlyAFlushLeftParagraphsLinesAreRecordedRagged) {
  for (const auto& [alignment, ragged] :
       {std::pair{Alignment::left, true}, std::pair{Alignment::centre, false}, std::pair{Alignment::right, false}}) {
    Page page;
    d::PageScoreCollector collector;
    page.context->score_recorder = &collector;
    d::Hyphenator hyphenator;
    const d::LayoutContext layout{page.measurer, hyphenator};
    LineStatistics statistics;
    const ParagraphServices services{layout, statistics};
    ParagraphStyle style;
    style.size_pt = 10;
    style.alignment = alignment;
    std::string text;
    for (int i = 0; i < 100; ++i) text += i ? " aa" : "aa";
    model::TextRun run;
    run.text = text;
    draw_paragraph(*page.context, services, {run}, style);
    ASSERT_GE(collector.lines.size(), 2u);
    for (const auto& line : collector.lines) EXPECT_EQ(line.ragged, ragged) << static_cast<int>(alignment);
  }
}

}  // namespace
}  // namespace sorvel::print
