/*
 * Checks how a drop cap is chosen, sized and set beside its paragraph. The settings of a profile
 * and of a paragraph first become a choice of line count, fitting and style; an estimate then
 * turns a choice and a text into a number of lines. The layout tests run the whole path from a
 * request to a plan of positioned lines. Characters are 1 mm wide and the leading is 5 mm, so the
 * expected positions can be worked out by hand, with baselines falling as the text goes down the
 * page.
 */
#include "src/domain/layout/dropcap/drop_cap.hpp"

#include <gtest/gtest.h>

#include "src/fonts/shaping/drop_cap_initial.hpp"
#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

using testing::FixedMeasurer;

const Hyphenator no_hyphenation{};

// Body is loaded, and the family "display" as well; every character is 1 mm wide.
class DisplayMeasurer : public FixedMeasurer {
 public:
  // Only custom slots are tested by key, so a family other than "display" counts as not loaded and
  // lets the fallback to the body slot be seen.
  bool has_loaded_font(const TextSlot& slot) const override {
    return slot.kind != TextSlot::Kind::custom || slot.family_key == "display";
  }
};

std::vector<model::TextRun> runs_of(std::vector<std::string> texts) {
  std::vector<model::TextRun> runs;
  for (auto& text : texts) {
    model::TextRun run;
    run.text = std::move(text);
    runs.push_back(std::move(run));
  }
  return runs;
}

// Zero is still a request: the choice tests expect 2 lines for it, but no drop cap for a default
// layout.
model::ParagraphLayout lines_asked(std::uint8_t lines) {
  model::ParagraphLayout layout;
  layout.drop_cap_lines = lines;
  return layout;
}

// The style "raised" differs from the "dropped" expected without a profile, so a result shows
// whether the profile's style was kept.
model::DropCapSettings profile_lines(std::uint8_t lines, bool auto_fit = false) {
  model::DropCapSettings settings;
  settings.lines = lines;
  settings.style = "raised";
  if (auto_fit) settings.auto_fit_lines = true;
  return settings;
}

// A paragraph's own count is held to 2 to 4 (7 becomes 4, 0 becomes 2), while the profile's 7
// stands. Such a count also switches the profile's fitting off but keeps its style; a layout
// without a count leaves the profile as it is.
TEST(DropCapChoice, ParagraphLinesClampOverProfile) {
  struct Case {
    std::optional<model::DropCapSettings> profile;
    std::optional<model::ParagraphLayout> layout;
    std::optional<std::uint8_t> lines;
    bool auto_fit = false;
    std::string style;
  };
  const Case cases[] = {
      {std::nullopt, lines_asked(7), 4, false, "dropped"},
      {std::nullopt, lines_asked(2), 2, false, "dropped"},
      {std::nullopt, lines_asked(0), 2, false, "dropped"},
      {profile_lines(7), std::nullopt, 7, false, "raised"},
      {profile_lines(3, true), lines_asked(5), 4, false, "raised"},
      {profile_lines(3, true), model::ParagraphLayout{}, 3, true, "raised"},
      {std::nullopt, model::ParagraphLayout{}, std::nullopt, false, ""},
      {std::nullopt, std::nullopt, std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    auto choice = choose_drop_cap(c.profile, c.layout);
    ASSERT_EQ(choice.has_value(), c.lines.has_value());
    // An expected absence ends here, before either optional is read.
    if (!choice) continue;
    EXPECT_EQ(choice->lines, *c.lines);
    EXPECT_EQ(choice->auto_fit, c.auto_fit);
    EXPECT_EQ(choice->style, c.style);
  }
}

// The step lies one past a multiple of 55: 111 characters give 2 lines and 112 give 3, as 2 x 55 +
// 1 = 111. Fitting lowers the count asked for but does not raise it, and goes no lower than 2
// unless fewer were asked for. Without fitting the count stands, except that 0 becomes 1.
TEST(DropCapChoice, AutoFitEstimatesLinesAtFiftyFiveCharacters) {
  struct Case {
    std::uint8_t lines;
    bool auto_fit;
    std::size_t characters;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {3, true, 40, 2},  {3, true, 120, 3}, {3, true, 111, 2}, {3, true, 112, 3}, {4, true, 56, 2},
      {2, true, 10, 2},  {7, false, 10, 7}, {0, false, 10, 1}, {0, true, 10, 1},
  };
  for (const auto& c : cases) {
    DropCapChoice choice;
    choice.lines = c.lines;
    choice.auto_fit = c.auto_fit;
    // The two leading blanks must not count, or 111 letters would already pass the step to 3
    // lines.
    EXPECT_EQ(drop_cap_line_count(choice, "  " + std::string(c.characters, 'a')), c.expected)
        << int(c.lines) << " " << c.characters;
  }
}

// The initial and the remaining runs come from the same text, so they must agree: "Hello" gives
// "H" and "ello". The size is in points, the leading and the page in millimetres; the page values
// end with the current baseline, the foot and the top baseline.
DropCapRequest request_for(const std::string& text, float measure = 20) {
  DropCapRequest request;
  request.runs = runs_of({text});
  request.initial = fonts::drop_cap_initial(text);
  request.runs_after_initial = fonts::runs_after_initial(request.runs);
  request.size = 10;
  request.leading = 5;
  request.page = DropCapPage{10, measure, 200, 20, 250};
  return request;
}

// Three lines of 5 mm make a cap 15 mm high, or 15 / 0.352778 = 42.52 pt. Its width of 1 and gap
// of 0.75 move the lines beside it from 10 to 11.75 and cut their measure from 20 to 18.25; from
// the fourth line on the full measure returns.
TEST(DropCapLayout, CapSizeGapAndLinePlacement) {
  DisplayMeasurer measurer;
  LayoutContext context{measurer, no_hyphenation};
  auto request = request_for("Hello world of many words set beside a large cap and more words to follow it");
  request.alignment = model::TextAlignment::left;

  auto plan = layout_drop_cap_paragraph(context, std::nullopt, lines_asked(3), request);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->initial, "H");
  EXPECT_EQ(plan->lines_spanned, 3u);
  EXPECT_NEAR(plan->cap_size_pt, 42.52f, 0.01f);
  EXPECT_NEAR(plan->gap, 0.75f, 1e-4f);
  EXPECT_FLOAT_EQ(plan->cap_width, 1);
  EXPECT_FLOAT_EQ(plan->cap_x, 10);
  EXPECT_FLOAT_EQ(plan->cap_baseline, 190);  // the baseline of the third line
  EXPECT_FALSE(plan->new_page_before_cap);
  ASSERT_GE(plan->lines.size(), 4u);
  for (std::size_t i = 0; i < plan->lines.size(); ++i) {
    const auto& line = plan->lines[i];
    EXPECT_FLOAT_EQ(line.baseline, 200 - 5 * static_cast<float>(i));
    EXPECT_FLOAT_EQ(line.x, i < 3 ? 11.75f : 10.0f) << i;
    EXPECT_FLOAT_EQ(line.measure, i < 3 ? 18.25f : 20.0f) << i;
    EXPECT_TRUE(line.ragged);
    EXPECT_FALSE(line.justify);
  }
  // These 18 characters fit in 18.25 mm; the next word would bring the line to 24.
  EXPECT_EQ(testing::texts({plan->lines[0].spans})[0], "ello world of many");
  EXPECT_FLOAT_EQ(plan->baseline_after, 200 - 5 * static_cast<float>(plan->lines.size()));
}

// For a 15 mm cap the gap is 0.75 mm, or 3.75 with a named family; a blank name counts as none.
// Points are added to it after conversion, so 2 pt add 0.7056 mm, and -10 pt (-3.53 mm) would go
// below zero and stops at 0.
TEST(DropCapLayout, GapFollowsFamilyAndGapPoints) {
  DisplayMeasurer measurer;
  LayoutContext context{measurer, no_hyphenation};
  struct Case {
    std::optional<std::string> family;
    std::optional<float> gap_pt;
    float gap;
    TextSlot::Kind slot;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0.75f, TextSlot::Kind::body},
      {"Display", std::nullopt, 3.75f, TextSlot::Kind::custom},
      {"  ", std::nullopt, 0.75f, TextSlot::Kind::body},
      {"Missing", std::nullopt, 3.75f, TextSlot::Kind::body},  // the family counts for the gap
      {std::nullopt, 2.0f, 0.75f + 0.705556f, TextSlot::Kind::body},
      {std::nullopt, -10.0f, 0.0f, TextSlot::Kind::body},
  };
  for (const auto& c : cases) {
    auto settings = profile_lines(3);
    settings.font_family = c.family;
    settings.gap_pt = c.gap_pt;
    auto plan = layout_drop_cap_paragraph(context, settings, std::nullopt, request_for("Hello world"));
    ASSERT_TRUE(plan);
    EXPECT_NEAR(plan->gap, c.gap, 1e-4f);
    EXPECT_EQ(plan->cap_slot.kind, c.slot);
  }
}

// One line alone would leave the baseline at 195, so the next paragraph would run into the cap;
// three lines of 5 mm give 185.
TEST(DropCapLayout, ShortParagraphTakesTheCapsHeight) {
  FixedMeasurer measurer;
  LayoutContext context{measurer, no_hyphenation};
  auto plan = layout_drop_cap_paragraph(context, std::nullopt, lines_asked(3), request_for("Hi there"));
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->lines.size(), 1u);
  EXPECT_FLOAT_EQ(plan->baseline_after, 185);
}

// No plan comes back for a blank text, an initial with nothing after it, no drop cap asked for, or
// no loaded font. In the last case cap and gap need 1.75 mm of a 1.5 mm measure.
TEST(DropCapLayout, AnswersNothingWhenItCannotSetTheCap) {
  FixedMeasurer measurer;
  FixedMeasurer nothing_loaded(1, false);
  LayoutContext context{measurer, no_hyphenation};
  const auto three = lines_asked(3);
  EXPECT_FALSE(layout_drop_cap_paragraph(context, std::nullopt, three, request_for("   ")));
  EXPECT_FALSE(layout_drop_cap_paragraph(context, std::nullopt, three, request_for(" A ")));
  EXPECT_FALSE(layout_drop_cap_paragraph(context, std::nullopt, std::nullopt, request_for("Hello world")));
  EXPECT_FALSE(layout_drop_cap_paragraph(LayoutContext{nothing_loaded, no_hyphenation}, std::nullopt, three,
                                         request_for("Hello world")));
  // A cap as wide as the measure leaves no room beside it.
  EXPECT_FALSE(layout_drop_cap_paragraph(context, std::nullopt, three, request_for("Hello world", 1.5f)));
}

// Three lines need 15 mm and only 12 are left above the foot, so the cap moves with its lines to
// 33. The fourth line would then fall at 18, below 20, and starts another page.
TEST(DropCapLayout, KeepsCapWithItsLinesThenBreaksLineByLine) {
  FixedMeasurer measurer;
  LayoutContext context{measurer, no_hyphenation};
  auto request = request_for("Hello aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii", 12);
  request.ragged = true;
  request.page.baseline = 32;  // two lines fit above 20, three do not
  request.page.top_baseline = 33;
  auto plan = layout_drop_cap_paragraph(context, std::nullopt, lines_asked(3), request);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->new_page_before_cap);
  EXPECT_FLOAT_EQ(plan->cap_baseline, 23);
  ASSERT_GE(plan->lines.size(), 5u);
  const float baselines[] = {33, 28, 23, 33, 28};
  // The first entry is false although a page starts there: that break is reported by the plan's
  // flag for the cap, not by its first line.
  const bool breaks[] = {false, false, false, true, false};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(plan->lines[i].baseline, baselines[i]) << i;
    EXPECT_EQ(plan->lines[i].new_page_before, breaks[i]) << i;
  }
}

// The paragraph's alignment goes before the body's, and the ragged setting overrides even an
// explicit justify. The last line is never stretched. A two-line cap has a gap of 0.5, hence 10 +
// 1 + 0.5 = 11.5.
TEST(DropCapLayout, JustifiedUnlessAlignedOtherwise) {
  FixedMeasurer measurer;
  LayoutContext context{measurer, no_hyphenation};
  const std::string text = "Hello aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk";
  struct Case {
    std::optional<model::TextAlignment> own;
    std::optional<model::TextAlignment> body;
    bool ragged_setting;
    bool justified;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, true},
      {std::nullopt, model::TextAlignment::justify, false, true},
      {model::TextAlignment::center, model::TextAlignment::justify, false, false},
      {std::nullopt, model::TextAlignment::right, false, false},
      {model::TextAlignment::justify, std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    auto request = request_for(text, 16);
    request.alignment = c.own;
    request.body_alignment = c.body;
    request.ragged = c.ragged_setting;
    auto plan = layout_drop_cap_paragraph(context, std::nullopt, lines_asked(2), request);
    ASSERT_TRUE(plan);
    ASSERT_GE(plan->lines.size(), 3u);
    for (std::size_t i = 0; i < plan->lines.size(); ++i) {
      const bool last = i + 1 == plan->lines.size();
      EXPECT_EQ(plan->lines[i].justify, c.justified && !last) << i;
      EXPECT_EQ(plan->lines[i].ragged, !c.justified);
      EXPECT_FLOAT_EQ(plan->lines[i].x, i < 2 ? 11.5f : 10.0f);  // ragged lines start at the left too
    }
  }
}

}  // namespace
}  // namespace sorvel::domain
