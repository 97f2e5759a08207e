// A redacted span on the page, without a loaded font (every character 0.45 em wide): each run of
// full blocks is one bar exactly as wide as the hidden characters, from 0.2 em below the baseline
// and 1 em tall; the rest is set as text after it; a superscript bar is 0.65 as tall and raised
// with the superscript; an underline runs across the whole span, bars included.
#include <gtest/gtest.h>

#include "src/domain/layout/drawing/redacted_span.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {
namespace {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

constexpr float kPt = 72.0f / 25.4f;
const std::string kBlock = "\xE2\x96\x88";

std::string blocks(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += kBlock;
  return out;
}

double operand(const pw::ContentOperation& op, std::size_t i) {
  const auto& value = op.operands.at(i);
  if (const auto* real = std::get_if<double>(&value.value)) return *real;
  return static_cast<double>(std::get<std::int64_t>(value.value));
}

// What the span put on the layer: its filled rectangles (x, bottom, width, height in mm) and the
// x of each text it set, in order.
struct Drawn {
  std::vector<std::array<double, 4>> rects;
  std::vector<double> text_x;
};

Drawn drawn_since(const pw::PdfLayer& layer, std::size_t from) {
  Drawn out;
  const auto& ops = layer.operations;
  for (std::size_t i = from; i < ops.size(); ++i) {
    if (ops[i].op == "m" && i + 2 < ops.size()) {
      const double x = operand(ops[i], 0), y = operand(ops[i], 1);
      out.rects.push_back({x / kPt, y / kPt, (operand(ops[i + 2], 0) - x) / kPt, (operand(ops[i + 2], 1) - y) / kPt});
    } else if (ops[i].op == "Tm") {
      out.text_x.push_back(operand(ops[i], 4) / kPt);
    }
  }
  return out;
}

class RedactedSpan : public ::testing::Test {
 protected:
  Drawn draw(const d::StyledSpan& span, bool redaction = true) {
    const std::size_t before = layer.operation_count();
    d::LayoutCanvas canvas = layout_canvas_of(*context);
    d::draw_span_with_redaction(canvas, measurer, span, {}, kSize, kX, kBaseline, redaction);
    return drawn_since(layer, before);
  }
  static d::StyledSpan span(std::string text) {
    d::StyledSpan s;
    s.text = std::move(text);
    return s;
  }
  static float em(float size) { return size * 0.35277778f; }

  static constexpr float kSize = 10, kX = 30, kBaseline = 100;
  model::StyleProfile style;
  fonts::FontTable fonts;
  std::unique_ptr<PdfWriterContext> context =
      make_writer_context("t", ContextGeometry{152.4f, 228.6f, 20, 20, 22, 15, 0}, style, fonts);
  pw::PdfLayer& layer = context->current_layer();
  d::CharacterCountMeasurer measurer;
};

TEST_F(RedactedSpan, FiveBlocksBetweenTwoWordsAreOneBarAsWideAsTheyAre) {
  const Drawn drawn = draw(span("ab " + blocks(5) + " cd"));
  ASSERT_EQ(drawn.rects.size(), 1u);
  const float character = 0.45f * em(kSize);
  EXPECT_NEAR(drawn.rects[0][0], kX + 3 * character, 1e-3);
  EXPECT_NEAR(drawn.rects[0][1], kBaseline - 0.2 * em(kSize), 1e-3);
  EXPECT_NEAR(drawn.rects[0][2], 5 * character, 1e-3);
  EXPECT_NEAR(drawn.rects[0][3], em(kSize), 1e-3);
  ASSERT_EQ(drawn.text_x.size(), 2u) << "the two words as text";
  EXPECT_NEAR(drawn.text_x[0], kX, 1e-3);
  EXPECT_NEAR(drawn.text_x[1], kX + 8 * character, 1e-3);
}

TEST_F(RedactedSpan, AllBlocksPrintOnlyTheBarAndATrailingSpaceIsTextAfterIt) {
  Drawn drawn = draw(span(blocks(3)));
  EXPECT_EQ(drawn.rects.size(), 1u);
  EXPECT_TRUE(drawn.text_x.empty());

  d::StyledSpan spaced = span(blocks(3));
  spaced.space_after = true;
  drawn = draw(spaced);
  ASSERT_EQ(drawn.rects.size(), 1u);
  ASSERT_EQ(drawn.text_x.size(), 1u);
  EXPECT_NEAR(drawn.text_x[0], kX + 3 * 0.45f * em(kSize), 1e-3);
}

TEST_F(RedactedSpan, WithRedactionOffTheBlocksAreSetAsText) {
  const Drawn drawn = draw(span("ab " + blocks(5)), false);
  EXPECT_TRUE(drawn.rects.empty());
  EXPECT_EQ(drawn.text_x.size(), 1u);
}

TEST_F(RedactedSpan, ASuperscriptBarIsSmallerAndRaised) {
  d::StyledSpan raised = span(blocks(2));
  raised.superscript = true;
  const Drawn drawn = draw(raised);
  ASSERT_EQ(drawn.rects.size(), 1u);
  const float h = 0.65f * kSize;
  EXPECT_NEAR(drawn.rects[0][3], em(h), 1e-3);
  EXPECT_NEAR(drawn.rects[0][1], kBaseline + 0.33 * em(h) - 0.2 * em(h), 1e-3);
  EXPECT_NEAR(drawn.rects[0][2], 2 * 0.45f * em(h), 1e-3);
}

TEST_F(RedactedSpan, AnUnderlineRunsAcrossTheWholeSpanBarIncluded) {
  d::StyledSpan underlined = span("ab" + blocks(4));
  underlined.underline = true;
  underlined.space_after = true;
  const Drawn drawn = draw(underlined);
  ASSERT_EQ(drawn.rects.size(), 2u) << "the bar and the underline";
  const auto& rule = drawn.rects[1];
  EXPECT_NEAR(rule[0], kX, 1e-3);
  EXPECT_NEAR(rule[2], 6 * 0.45f * em(kSize), 1e-3) << "its own text, without the space after it";
  EXPECT_LT(rule[1], kBaseline);
}

}  // namespace
}  // namespace sorvel::print
