// What the page-quality score is told of each line set: its spacing measured against one normal
// space, whether the justifier took it, where its widened gaps stand, and how many spans and words
// it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"

namespace sorvel::print {
namespace {

namespace d = sorvel::domain;

// Every character is size / 10 mm wide: at 10 pt a space is 1 mm, at 6.5 pt 0.65 mm.
class SizedMeasurer : public d::TextMeasurer {
 public:
  float text_width(const d::TextSlot&, std::string_view text, std::uint8_t, float size_pt) const override {
    return static_cast<float>(text.size()) * size_pt / 10;
  }
  bool has_loaded_font(const d::TextSlot&) const override { return true; }
};

// As SizedMeasurer, with a small-caps tracking of 0.05 em.
class TrackedMeasurer : public SizedMeasurer {
 public:
  std::optional<float> small_caps_tracking_em() const override { return 0.05f; }
};

// As SizedMeasurer, but the italic face's space has no width.
class WidthlessItalicSpace : public SizedMeasurer {
 public:
  float text_width(const d::TextSlot& slot, std::string_view text, std::uint8_t face,
                   float size_pt) const override {
    if (face == d::face_italic && text == " ") return 0;
    return SizedMeasurer::text_width(slot, text, face, size_pt);
  }
};

d::StyledSpan span(std::string text, bool space_after) {
  d::StyledSpan s;
  s.text = std::move(text);
  s.space_after = space_after;
  return s;
}

d::SpanLine words(std::initializer_list<const char*> texts) {
  d::SpanLine line;
  for (const char* text : texts) line.push_back(span(text, true));
  line.back().space_after = false;
  return line;
}

// As SizedMeasurer, but a space of the handwriting face is three times as wide.
class WideHandwritingSpace : public SizedMeasurer {
 public:
  float text_width(const d::TextSlot& slot, std::string_view text, std::uint8_t face,
                   float size_pt) const override {
    const float width = SizedMeasurer::text_width(slot, text, face, size_pt);
    return slot.kind == d::TextSlot::Kind::handwriting && text == " " ? 3 * width : width;
  }
};

d::LineSample record(const d::SpanLine& line, float measure, bool justify,
                     const d::TextMeasurer& measurer = SizedMeasurer{}, bool* set_justified = nullptr,
                     const d::TextSlot& slot = {}) {
  static model::StyleProfile style;
  static fonts::FontTable fonts;
  ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, 0};
  auto context = make_writer_context("t", geometry, style, fonts);
  context->draft = true;
  d::PageScoreCollector collector;
  context->score_recorder = &collector;
  const LineDrawRequest request{0, 2, measure, 0, 10, justify, !justify};
  const bool spread = draw_span_list(*context, measurer, line, request, slot, 100, nullptr, true);
  if (set_justified) *set_justified = spread;
  EXPECT_EQ(collector.lines.size(), 1u);
  return collector.lines.empty() ? d::LineSample{} : collector.lines.front();
}

TEST(LineRecords, SpacingRefusalAndGapsOfJustifiedAndRaggedLines) {
  // Words of 2 mm, spaces of 1 mm: "aa bb cc" is 6 mm of words and two gaps.
  const struct {
    const char* name;
    d::SpanLine line;
    float measure;
    bool justify;
    float ratio;
    bool refused;
    std::vector<float> centres;
    bool set_justified;
  } cases[] = {
      {"gaps of two spaces: set", words({"aa", "bb", "cc"}), 10, true, 2 / 3.0f, false, {3, 7}, true},
      // Past two and a half spaces the justifier refuses, but the line is still set justified.
      {"gaps of three spaces: refused, set wide",
       words({"aa", "bb", "cc"}),
       12,
       true,
       4 / 3.0f,
       true,
       {3.5f, 8.5f},
       true},
      {"gaps of half a space: refused, no gaps", words({"aa", "bb", "cc"}), 7, true, -2, true, {}, false},
      {"one word: refused", words({"word"}), 10, true, 4, true, {}, false},
      {"one word wider than the measure", words({"wordy"}), 4, true, -2, true, {}, false},
      {"ragged: nothing widened", words({"aa", "bb"}), 10, false, 10 / 3.0f, false, {}, false},
      // The last span's flag makes no gap: the line ends there.
      {"last span flagged: one gap",
       {span("aa", true), span("bb", true)},
       6.5f,
       true,
       1,
       false,
       {3.25f},
       true},
  };
  for (const auto& c : cases) {
    bool set_justified = !c.set_justified;
    const auto sample = record(c.line, c.measure, c.justify, SizedMeasurer{}, &set_justified);
    EXPECT_EQ(set_justified, c.set_justified) << c.name;
    EXPECT_NEAR(sample.ratio, c.ratio, 1e-4) << c.name;
    EXPECT_EQ(sample.justified, c.justify) << c.name;
    EXPECT_EQ(sample.over_loose, c.refused) << c.name;
    ASSERT_EQ(sample.gap_centres.size(), c.centres.size()) << c.name;
    for (std::size_t k = 0; k < c.centres.size(); ++k)
      EXPECT_NEAR(sample.gap_centres[k], c.centres[k], 1e-4) << c.name;
    EXPECT_NEAR(sample.space_width, 1, 1e-6) << c.name;
  }
}

// A word gap is the span's flag, not its space's width: words in a face whose space measures
// nothing are still spread over the line, and the justifier is asked about every gap.
TEST(LineRecords, AGapWhoseSpaceMeasuresNothingIsStillWidened) {
  d::SpanLine line = words({"aa", "bb", "cc"});
  for (auto& word : line) word.face = d::face_italic;
  const auto sample = record(line, 10, true, WidthlessItalicSpace{});
  EXPECT_FALSE(sample.over_loose);
  ASSERT_EQ(sample.gap_centres.size(), 2u);
  EXPECT_NEAR(sample.gap_centres[0], 3, 1e-4);
  EXPECT_NEAR(sample.gap_centres[1], 7, 1e-4);
}

// One normal space is the body face's, whatever face the line is set in: gaps of two body spaces
// are widened and recorded as such, though the line's own face has a wider space.
TEST(LineRecords, TheYardstickIsTheBodyFacesSpace) {
  bool set_justified = false;
  const auto sample = record(words({"aa", "bb", "cc"}), 10, true, WideHandwritingSpace{}, &set_justified,
                             d::TextSlot{d::TextSlot::Kind::handwriting});
  EXPECT_TRUE(set_justified);
  EXPECT_NEAR(sample.space_width, 1, 1e-6);
  EXPECT_NEAR(sample.ratio, 2 / 3.0f, 1e-4);
  EXPECT_FALSE(sample.over_loose);
}

TEST(LineRecords, NaturalWidthJoinsASpaceToItsWordOnlyWhenTheNextIsSetAlike) {
  SizedMeasurer measurer;
  d::SpanLine line = {span("aa", true), span("bb", true), span("c", false)};
  EXPECT_FLOAT_EQ(measure_span_with_space(measurer, line, 0, 10, {}), 3);  // "aa " as one text
  line[2].superscript = true;  // the space before it is measured at 0.65 of the size
  EXPECT_FLOAT_EQ(measure_span_with_space(measurer, line, 1, 10, {}), 2.65f);
  line[2].superscript = false;
  line[2].face = d::face_italic;  // the face is not compared
  EXPECT_FLOAT_EQ(measure_span_with_space(measurer, line, 1, 10, {}), 3);
  line[2].space_after = true;
  line[2].scale = 1.5f;  // the last span: its own width and a space of its own style
  EXPECT_FLOAT_EQ(measure_span_with_space(measurer, line, 2, 10, {}), 3);
  line[0].space_after = false;
  EXPECT_FLOAT_EQ(measure_span_with_space(measurer, line, 0, 10, {}), 2);
  // Before a span in small capitals the space is one in its small capitals, tracked as they are
  // (0.05 em at 10 pt: 0.1763889 mm).
  TrackedMeasurer tracked;
  line = {span("aa", true), span("bb", false)};
  line[1].small_caps = true;
  EXPECT_NEAR(measure_span_with_space(tracked, line, 0, 10, {}), 2 + 1 + 0.1763889f, 1e-5);

  line = {span("aa", true), span("b", true), span("cc", false)};
  line[1].superscript = true;
  // "aa" and the superscript's space, the superscript and the plain space after it, "cc"
  EXPECT_NEAR(record(line, 20, false).content_width, 2 + 0.65f + 0.65f + 1 + 2, 1e-5);
}

TEST(LineRecords, SpansAndWordsAreCountedApart) {
  // "bold" set as "bo" + "ld" in two styles, then "x": three spans, two words.
  d::SpanLine line = {span("bo", false), span("ld", true), span("x", false)};
  line[0].face = d::face_bold;
  const auto sample = record(line, 20, false);
  EXPECT_EQ(sample.span_count, 3);
  EXPECT_EQ(sample.word_count, 2);
}

// The x extent (mm) of each filled polygon drawn on the layer from `from` on.
std::vector<float> filled_widths(const pdfwriter::PdfLayer& layer, std::size_t from) {
  std::vector<float> widths;
  double left = 0, right = 0;
  for (std::size_t i = from; i < layer.operations.size(); ++i) {
    const auto& op = layer.operations[i];
    if (op.op != "m" && op.op != "l" && op.op != "f") continue;
    if (op.op == "f") {
      widths.push_back(static_cast<float>((right - left) / pdfwriter::points_per_mm));
      continue;
    }
    const double x = std::get<double>(op.operands.at(0).value);
    if (op.op == "m") left = right = x;
    left = std::min(left, x);
    right = std::max(right, x);
  }
  return widths;
}

// A note call is set at 0.65 of the size whether or not its run is marked superscript: its
// underline and its redaction bar are as wide as the call's figures, not as the full-size text.
TEST(LineRecords, UnderlineAndBarOfANoteCallSpanOnlyItsFigures) {
  static model::StyleProfile style;
  static fonts::FontTable fonts;
  const struct {
    const char* text;
    bool underline;
    bool redaction;
    float width;  // 0.65 × 10 pt / 10 per character, in mm
  } cases[] = {{"12", true, false, 1.3f}, {"\xE2\x96\x88", false, true, 1.95f}};
  for (const auto& c : cases) {
    ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, 0};
    auto context = make_writer_context("t", geometry, style, fonts);
    d::StyledSpan call = span(c.text, false);
    call.footnote_ref = "n1";
    call.underline = c.underline;
    const std::size_t before = context->current_layer().operation_count();
    set_span_line(*context, SizedMeasurer{}, {call}, {0, 1, 100, 30, 10, false, false}, {}, 100, nullptr,
                  false, c.redaction);
    const auto widths = filled_widths(context->current_layer(), before);
    ASSERT_EQ(widths.size(), 1u) << c.text;
    EXPECT_NEAR(widths[0], c.width, 0.01) << c.text;
  }
}

// A line that is not spread over its gaps is the caller's to draw: the justifier draws nothing of
// it, and the line setter then draws it at natural spacing.
TEST(LineRecords, ALineNotSpreadIsLeftToTheCaller) {
  static model::StyleProfile style;
  static fonts::FontTable fonts;
  const struct {
    const char* name;
    float measure;
    bool justify;
    bool spread;
  } cases[] = {
      {"ragged line", 10, false, false},
      {"gaps below three quarters of a space", 7, true, false},
      {"gaps of two spaces", 10, true, true},
  };
  for (const auto& c : cases) {
    ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, 0};
    auto context = make_writer_context("t", geometry, style, fonts);
    context->draft = true;
    const LineDrawRequest request{0, 2, c.measure, 0, 10, c.justify, !c.justify};
    const auto& layer = context->current_layer();
    const std::size_t before = layer.operation_count();
    EXPECT_EQ(
        draw_span_list(*context, SizedMeasurer{}, words({"aa", "bb", "cc"}), request, {}, 100, nullptr, true),
        c.spread)
        << c.name;
    EXPECT_EQ(layer.operation_count() > before, c.spread) << c.name;
    const std::size_t after_list = layer.operation_count();
    EXPECT_EQ(
        set_span_line(*context, SizedMeasurer{}, words({"aa", "bb", "cc"}), request, {}, 100, nullptr, true),
        c.spread)
        << c.name;
    EXPECT_GT(layer.operation_count(), after_list) << c.name;
  }
}

}  // namespace
}  // namespace sorvel::print
