// Heading text: the rule of a level decides size, weight and letter spacing; small capitals are
// measured as they are drawn; a blank heading with long words broken sets no line.
#include <gtest/gtest.h>

#include <cmath>

#include "model/book/book.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/shaping/measuring.hpp"
#include "tests/support/layer_operations.hpp"

namespace sorvel::print {
namespace {

model::HeadingStyleRule rule_weighing(std::string weight) {
  model::HeadingStyleRule rule;
  rule.level = 1;
  rule.font_weight = std::move(weight);
  return rule;
}

TEST(HeadingText, TheRuleOfALevelGivesSizeWeightAndTracking) {
  const struct {
    const char* weight;
    bool bold;
  } weights[] = {{" Normal ", false}, {"REGULAR", false}, {"400", false}, {"500", true}, {"", true}, {"bold", true}};
  for (const auto& w : weights) {
    const auto rule = rule_weighing(w.weight);
    EXPECT_EQ(heading_is_bold(&rule), w.bold) << '"' << w.weight << '"';
  }
  EXPECT_TRUE(heading_is_bold(nullptr));

  EXPECT_FLOAT_EQ(heading_size_pt(nullptr, 1, 10), 20);
  EXPECT_FLOAT_EQ(heading_size_pt(nullptr, 2, 10), 15);
  EXPECT_FLOAT_EQ(heading_size_pt(nullptr, 0, 10), 12);
  EXPECT_FLOAT_EQ(heading_size_pt(nullptr, 4, 10), 12);

  const struct {
    std::optional<float> rule_em;
    bool small_caps;
    std::optional<float> small_caps_em;
    float tracking;
  } trackings[] = {
      {3.0f, false, std::nullopt, 1.0f},
      {-0.2f, false, std::nullopt, -0.05f},
      {0.0004f, false, 0.08f, 0},      // rounds to nothing; no small capitals to take over
      {0.0004f, true, 0.08f, 0.08f},   // rounds to nothing; the small-caps tracking applies
      {0.02f, true, 0.08f, 0.02f},     // the rule's own value wins
      {std::nullopt, true, 2.0f, 1.0f},
      {NAN, false, std::nullopt, 0},
  };
  for (const auto& t : trackings) {
    model::HeadingStyleRule rule;
    rule.tracking_em = t.rule_em;
    EXPECT_FLOAT_EQ(heading_tracking_em(&rule, t.small_caps, t.small_caps_em), t.tracking)
        << (t.rule_em ? *t.rule_em : -1) << " small caps " << t.small_caps;
  }
}

struct HeadingPage {
  model::StyleProfile style;
  fonts::FontTable fonts;
  std::unique_ptr<PdfWriterContext> context;

  explicit HeadingPage(std::optional<model::HeadingStyleRule> rule = {}) {
    style.typography.body_font_family = "Work Sans";  // built in, with small capitals of its own
    style.typography.base_font_size_pt = 10;
    style.typography.line_height_multiplier = 1.2f;
    if (rule) style.heading_rules.push_back(*rule);
    fonts = fonts::load_export_fonts(model::Book{}, style, std::nullopt);
    context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
  }

  // The x of every text placement on the page, in mm.
  std::vector<double> text_positions() const {
    std::vector<double> xs;
    for (const auto& op : test_support::layer_operations(context->current_layer()))
      if (op.op == "Tm") xs.push_back(std::get<double>(op.operands.at(4).value) / pt_per_mm);
    return xs;
  }
};

const fonts::FontSlot kBody{fonts::SlotKind::Body, 0, 0};

// A level's size comes from the first rule of that level only: a level-3 heading without a
// rule of its own is 1.2 times the base even where level 2 has a rule.
TEST(HeadingText, ALevelTakesTheSizeOfItsOwnFirstRuleOrAMultipleOfTheBase) {
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  model::HeadingStyleRule second;
  second.level = 2;
  second.font_size_pt = 30;
  model::HeadingStyleRule later_second = second;
  later_second.font_size_pt = 40;
  style.heading_rules = {second, later_second};
  EXPECT_FLOAT_EQ(heading_size_for_level(style, 2), 30);
  EXPECT_FLOAT_EQ(heading_size_for_level(style, 3), 12);
  EXPECT_FLOAT_EQ(heading_size_for_level(style, 1), 20);
}

TEST(HeadingText, ABlankHeadingTakesALineOnlyWhenWordsAreNotBroken) {
  const float base = 10 * mm_per_pt;
  for (const char* text : {"", "  \n "}) {
    for (bool break_long_words : {false, true}) {
      HeadingPage page;
      const float before = page.context->cursor_y_mm;
      draw_heading_text(*page.context, text, 1, "center", kBody, break_long_words);
      const float line = break_long_words ? 0 : page.context->line_height(20);
      EXPECT_NEAR(before - page.context->cursor_y_mm, 0.75f * base + line, 1e-4)
          << '"' << text << "\" breaking " << break_long_words;
    }
  }
}

// A heading is measured in whichever slot it is set in (the chapter-title and chapter-number
// families and the page furniture included): every font slot has a layout slot that names it back.
TEST(HeadingText, EveryFontSlotHasALayoutSlotForItsMeasure) {
  using K = fonts::SlotKind;
  const fonts::FontSlot slots[] = {fonts::FontSlot::custom(0x51u), {K::BuiltInSerif},  {K::BuiltInSans},
                                   {K::Body},                      {K::Heading},       {K::ChapterTitle},
                                   {K::ChapterNumber},             {K::PageFurniture}, fonts::FontSlot::heading_level(2),
                                   {K::Handwriting},               {K::Monospace}};
  for (const auto& slot : slots) {
    const fonts::FontSlot back = domain::font_slot_for(domain::text_slot_for(slot));
    EXPECT_EQ(back.kind, slot.kind) << static_cast<int>(slot.kind);
    EXPECT_EQ(back.level, slot.level) << static_cast<int>(slot.kind);
    EXPECT_EQ(back.custom_key, slot.custom_key) << static_cast<int>(slot.kind);
  }
}

TEST(HeadingText, NativeSmallCapitalsAreMeasuredAndCentredAsDrawn) {
  model::HeadingStyleRule rule;
  rule.level = 1;
  rule.font_weight = "400";
  rule.small_caps = true;
  HeadingPage page(rule);
  ASSERT_TRUE(slot_has_small_caps(*page.context, kBody, 0)) << "the built-in sans has lost its small capitals";
  const std::string text = "the lighthouse keeper";
  const HeadingLook look{kBody, 0, 20, 0, true, true};
  const auto* face = face_for_font_slot(*page.context, kBody, 0);
  ASSERT_NE(face, nullptr);
  const float with_feature =
      fonts::measure_shaped_text(*face, page.fonts.fallback_faces, text, 20, true, page.fonts.figure_flags);
  const float lower_case = measure_text_width_in(*page.context, kBody, text, 0, 20);
  ASSERT_GT(std::abs(with_feature - lower_case), 1.0f) << "small capitals as wide as the lower case prove nothing";
  EXPECT_NEAR(heading_line_width(*page.context, look, text), with_feature, 1e-4);

  draw_heading_text(*page.context, text, 1, "center", kBody);
  const auto xs = page.text_positions();
  ASSERT_FALSE(xs.empty());
  const float column = page.context->content_width_mm();
  EXPECT_NEAR(xs.front(), page.context->margin_left_mm + (column - with_feature) / 2, 0.01);
}

TEST(HeadingText, SyntheticSmallCapitalsSpaceLettersPerSpacingUnit) {
  // Set without the face's small capitals: lower-case runs become capitals at 0.8 of the size.
  // A Bengali cluster of two code points takes one letter space, as the emitter spaces it, so
  // "কি " (three code points) is followed by two letter spaces, not three.
  HeadingPage page;
  const HeadingLook look{kBody, 0, 20, 0.5f, true, false};
  const std::string other = "\xE0\xA6\x95\xE0\xA6\xBF ";
  emit_heading_line(*page.context, look, other + "x", 30, 100);
  const auto xs = page.text_positions();
  ASSERT_FALSE(xs.empty());
  const float other_width = measure_text_width_in(*page.context, kBody, other, 0, 20);
  const float letter_space = 20 * 0.5f * mm_per_pt;
  EXPECT_NEAR(xs.back(), 30 + other_width + 2 * letter_space, 0.01);
}

// A slot without a font set still shows its heading, in small capitals too: in the standard
// face, lower-case runs at 0.8 of the size and placed one after the other by the width estimate.
TEST(HeadingText, SmallCapitalsWithoutAFontSetAreDrawnInTheStandardFace) {
  model::HeadingStyleRule rule;
  rule.level = 1;
  rule.font_weight = "400";
  rule.small_caps = true;
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  style.typography.line_height_multiplier = 1.2f;
  style.heading_rules.push_back(rule);
  const fonts::FontTable no_fonts;
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, no_fonts);
  ASSERT_EQ(face_for_font_slot(*context, kBody, 0), nullptr);
  draw_heading_text(*context, "Ab", 1, "left", kBody);

  std::vector<double> sizes, xs;
  std::size_t shown = 0;
  for (const auto& op : test_support::layer_operations(context->current_layer())) {
    if (op.op == "Tf") sizes.push_back(std::get<double>(op.operands.at(1).value));
    if (op.op == "Td") xs.push_back(std::get<double>(op.operands.at(0).value) / pt_per_mm);
    if (op.op == "Tm") xs.push_back(std::get<double>(op.operands.at(4).value) / pt_per_mm);
    if (op.op == "Tj") ++shown;
  }
  EXPECT_EQ(shown, 2u) << "the capital and the lower-case run";
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_NEAR(sizes[0], 20, 1e-4);
  EXPECT_NEAR(sizes[1], 16, 1e-4);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(xs[1] - xs[0], 0.45 * 20 * mm_per_pt, 0.01);
}

}  // namespace
}  // namespace sorvel::print
