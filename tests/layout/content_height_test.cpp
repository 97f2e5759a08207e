// Content height estimates: spacing rules, line heights, headings sharing space, and the two
// roads (loaded fonts, character counts).
#include "src/domain/layout/estimate/content_height.hpp"

#include <gtest/gtest.h>

#include "src/domain/layout/headings/heading_height.hpp"
#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

model::StyleProfile profile() {
  model::StyleProfile p;
  p.typography.base_font_size_pt = 10;
  p.typography.line_height_multiplier = 1.5f;
  p.typography.paragraph_spacing_em = 1;
  return p;
}

model::ContentNode paragraph(std::string text) {
  model::Paragraph p;
  p.id = "p";
  model::TextRun run;
  run.text = std::move(text);
  p.runs = {run};
  return p;
}

model::ContentNode heading(std::uint8_t level) {
  model::Heading h;
  h.id = "h";
  h.level = level;
  h.text = "Title";
  return h;
}

constexpr float lh = 5;  // line height, mm
constexpr float em = 10 * mm_per_point;
const float P = 10 * mm_per_point;  // paragraph spacing of the profile

TEST(ContentHeight, HeadingsShareTheSpaceAbove) {
  auto prof = profile();
  auto par = paragraph("x");
  auto h2 = heading(2), h1 = heading(1);
  const float before2 = 1.2f * 15 * mm_per_point, after1 = 0.75f * 20 * mm_per_point;
  EXPECT_FLOAT_EQ(heading_space_overlap(prof, &par, h2), std::min(P, before2));
  EXPECT_FLOAT_EQ(heading_space_overlap(prof, nullptr, h2), 0);
  EXPECT_FLOAT_EQ(heading_space_overlap(prof, &h1, h2), std::min(after1, before2));
  EXPECT_FLOAT_EQ(heading_space_overlap(prof, &h2, par), 0);
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({}, prof, 10, lh, 60), 0);
}

TEST(ContentHeight, EstimateByCharacters) {
  auto prof = profile();
  auto spaced = [](std::optional<float> before) {
    model::SceneBreak s;
    s.space_before_em = before;
    return model::ContentNode(s);
  };
  const float scene = lh + em;
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({spaced(0.1f)}, prof, 10, lh, 60), scene);
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({spaced(0.3f)}, prof, 10, lh, 60), scene + 0.25f * em);
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({spaced(20)}, prof, 10, lh, 60), scene + 12 * em);
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({spaced(std::nullopt)}, prof, 10, lh, 60), scene);
  // A one-line quote with its attribution: two lines and half an em; a limit of 5 reads as 10.
  model::BlockQuote quote;
  model::TextRun run;
  run.text = "short one";
  quote.runs = {run};
  quote.attribution = "someone";
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({quote}, prof, 10, lh, 5), 2 * lh + 0.5f * em);
  // Node line heights: 3 counts as 2.5, 0.5 as 0.9, against the profile's 1.5.
  auto tall = std::get<model::Paragraph>(paragraph("word"));
  tall.line_height_multiplier = 3;
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({tall}, prof, 10, lh, 60), lh * 2.5f / 1.5f + P);
  tall.line_height_multiplier = 0.5f;
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({tall}, prof, 10, lh, 60), lh * 0.9f / 1.5f + P);
  tall.line_height_multiplier = 1.5f;
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({tall}, prof, 10, lh, 60), lh + P);
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({model::ImageNode{}}, prof, 10, lh, 60), 8.5f * em);
  EXPECT_FLOAT_EQ(estimate_content_height_by_chars({model::ListBlock{}}, prof, 10, lh, 60), 3 * lh + em);
}

TEST(ContentHeight, WithLoadedFonts) {
  auto prof = profile();
  testing::FixedMeasurer measurer;  // 1 mm a character
  ContentHeightContext context{prof, 20, &measurer};
  EXPECT_FLOAT_EQ(measure_content_height(context, {}, 10, lh, 60), 0);
  // a, an empty line, b: three line heights.
  EXPECT_FLOAT_EQ(measure_content_height(context, {paragraph("a\n\nb")}, 10, lh, 60), 3 * lh + P);
  // An empty paragraph has no line but keeps its spacing.
  EXPECT_FLOAT_EQ(measure_content_height(context, {paragraph("")}, 10, lh, 60), P);
  // Three lines at twice the size: six line heights.
  auto big = std::get<model::Paragraph>(paragraph("aaaaaaaaaa bbbbbbbbbb cccccccccc"));
  big.runs[0].size_em = 2;
  EXPECT_FLOAT_EQ(measure_content_height(context, {big}, 10, lh, 60), 6 * lh + P);
  // Pictures keep the fixed allowance.
  EXPECT_FLOAT_EQ(measure_content_height(context, {model::ImageNode{}}, 10, lh, 60), 8.5f * em);
  // Without a body font the estimate by characters answers.
  testing::FixedMeasurer unloaded(1, false);
  ContentHeightContext by_chars{prof, 20, &unloaded};
  EXPECT_FLOAT_EQ(
      measure_content_height(by_chars, {paragraph("aaaaaaaaaa bbbbbbbbbb cccccccccc")}, 10, lh, 15),
      3 * lh + P);
}

// A heading counts its text as the typesetter sets it: the rule's small capitals and tracking at
// the full measure, each line at the writer's line-spacing factor.
TEST(ContentHeight, HeadingTextAsTheTypesetterSetsIt) {
  auto prof = profile();
  model::HeadingStyleRule rule;
  rule.level = 2;
  rule.font_size_pt = 10;
  rule.small_caps = true;
  rule.tracking_em = 0.5f;
  prof.heading_rules.push_back(rule);
  fonts::FontTable table;  // no faces: 0.45 em a character
  testing::FixedMeasurer measurer;
  model::Heading h;
  h.level = 2;
  h.text = "ab cd";
  // "ab cd" in tracked small capitals takes 4.39 em, so two lines at 4.2 em; each line 1.5 × 2.
  const float width = 4.2f * em;
  const ContentHeightContext context{prof, width, &measurer, &table, 2};
  const float spaces = (rule.spacing_before_em + rule.spacing_after_em) * em;
  EXPECT_NEAR(measure_content_height(context, {h}, 10, lh, 60), spaces + 2 * 2 * em * 1.5f, 1e-4);
  EXPECT_NEAR(measure_content_height(context, {h}, 10, lh, 60),
              spaces + heading_text_height(table, prof, 2, h.text, width, 2), 1e-4);
}

// Quotes and epigraphs count the lines they are set in: no line for a quote without words, one
// per hard line break, and words split at any white space.
TEST(ContentHeight, QuoteLinesOnBothRoads) {
  auto prof = profile();
  auto quote = [](std::string text) {
    model::BlockQuote q;
    model::TextRun run;
    run.text = std::move(text);
    q.runs = {run};
    return model::ContentNode{q};
  };
  testing::FixedMeasurer measurer;  // 1 mm a character; quotes set 17 mm wide
  ContentHeightContext fonts{prof, 20, &measurer};
  struct Case {
    const char* name;
    std::string text;
    float by_chars;  // lines at a quote limit of 10 bytes
    float with_fonts;
  };
  const Case cases[] = {
      {"blank", "   ", 0, 0},
      {"tab between words", "aaaaaa\tbbbbbb", 2, 1},
      {"hard break", "one\ntwo", 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(estimate_content_height_by_chars({quote(c.text)}, prof, 10, lh, 12),
                    c.by_chars * lh + 0.5f * em)
        << c.name;
    EXPECT_FLOAT_EQ(measure_content_height(fonts, {quote(c.text)}, 10, lh, 12), c.with_fonts * lh + 0.5f * em)
        << c.name;
  }
}

}  // namespace
}  // namespace sorvel::domain
