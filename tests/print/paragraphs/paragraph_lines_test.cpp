// Lines the caller has broken itself go onto the page by the fit rule alone: each goes over when it
// does not fit where it stands, and no keep decision moves the paragraph whole.
#include <gtest/gtest.h>

#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"

namespace sorvel::print {
namespace {

namespace d = sorvel::domain;

// Every character is size / 10 mm wide, in a font that counts as loaded.
class EvenMeasurer : public d::TextMeasurer {
 public:
  float text_width(const d::TextSlot&, std::string_view text, std::uint8_t, float size_pt) const override {
    return static_cast<float>(text.size()) * size_pt / 10;
  }
  bool has_loaded_font(const d::TextSlot&) const override { return true; }
};

d::SpanLine one_word(const char* text) {
  d::StyledSpan span;
  span.text = text;
  return {span};
}

TEST(ParagraphLines, LinesGivenGoOverByTheFitRuleAlone) {
  model::StyleProfile profile;
  profile.typography.base_font_size_pt = 10;
  fonts::FontTable fonts;
  EvenMeasurer measurer;
  d::Hyphenator hyphenator;
  d::LayoutContext layout{measurer, hyphenator};
  LineStatistics statistics;
  ParagraphServices services{layout, statistics};
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, profile, fonts);
  context->measurer = &measurer;
  ParagraphStyle style;
  style.size_pt = 10;
  // The rule that would move three lines whole with room for two.
  style.simple_breaks = true;
  const float advance = paragraph_line_advance(*context, style);
  const float bottom = context->margin_bottom_mm + context->note_reserve_mm;
  context->cursor_y_mm = bottom + 2.5f * advance;
  const std::uint32_t page = context->page_count;
  const std::vector<d::SpanLine> lines{one_word("one"), one_word("two"), one_word("three")};

  const float last = draw_paragraph_lines(*context, services, lines, style);

  ASSERT_EQ(context->line_log.size(), 3u);
  EXPECT_EQ(context->line_log[0].page, page);
  EXPECT_EQ(context->line_log[1].page, page);
  EXPECT_EQ(context->line_log[2].page, page + 1);
  // The last line's baseline, not the cursor below it.
  EXPECT_FLOAT_EQ(last, context->line_log[2].baseline_mm);
  EXPECT_FLOAT_EQ(context->cursor_y_mm, last - advance);

  // No line: the cursor at entry.
  const float cursor = context->cursor_y_mm;
  EXPECT_FLOAT_EQ(draw_paragraph_lines(*context, services, {}, style), cursor);
}

}  // namespace
}  // namespace sorvel::print
