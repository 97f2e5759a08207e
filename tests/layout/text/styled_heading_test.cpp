/*
 * Checks how a heading gets its face and size from the style profile, how its runs are broken into
 * bold, aligned lines with baselines and page turns, and how the placements of a heading's
 * elements are read from JSON. The layout tests share a 10 pt profile and one page, and change
 * single page values where a case needs a narrow or nearly full page. Measurers with simple fixed
 * widths make the expected positions plain sums in millimetres. Baselines are measured upwards, so
 * moving down the page subtracts.
 */
#include "src/domain/layout/headings/styled_heading.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "model/style/heading_element_layout.hpp"
#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

using testing::FixedMeasurer;

// The expected numbers below rest on these two values: a 10 pt body and line advances of 1.5 times
// the heading size.
model::StyleProfile profile_with(std::vector<model::HeadingStyleRule> rules = {}) {
  model::StyleProfile profile;
  profile.typography.base_font_size_pt = 10;
  profile.typography.line_height_multiplier = 1.5f;
  profile.heading_rules = std::move(rules);
  return profile;
}

model::HeadingStyleRule rule(std::uint8_t level, float size, std::optional<std::string> family) {
  model::HeadingStyleRule r;
  r.level = level;
  r.font_size_pt = size;
  r.font_family = std::move(family);
  return r;
}

// Italic is left unset for upright text instead of being set to false, so such a run states no
// preference.
std::vector<model::TextRun> runs_of(std::vector<std::pair<std::string, bool>> texts) {
  std::vector<model::TextRun> runs;
  for (auto& [text, italic] : texts) {
    model::TextRun run;
    run.text = text;
    if (italic) run.italic = true;
    runs.push_back(std::move(run));
  }
  return runs;
}

// A 150 mm page whose text area runs from 20 mm to 15 mm short of the right edge.
const HeadingPage page{150, 20, 15, 200, 20, 0, 250};

TEST(StyledHeading, SlotAndSizeFromTheRuleForTheLevel) {
  struct Case {
    std::vector<model::HeadingStyleRule> rules;
    std::uint8_t level;
    TextSlot::Kind kind;
    float size;
  };
  // Without a rule the 10 pt body gives 20, 15 and 12 pt for levels 1, 2 and 5. A family of blanks
  // counts as none, so the slot stays the general one while the rule's 18 pt still holds. Of two
  // rules for level 3 the first wins, with 30 pt and its family.
  const Case cases[] = {
      {{}, 1, TextSlot::Kind::heading, 20},
      {{}, 2, TextSlot::Kind::heading, 15},
      {{}, 5, TextSlot::Kind::heading, 12},
      {{rule(2, 18, "  ")}, 2, TextSlot::Kind::heading, 18},
      {{rule(2, 18, "Garamond")}, 2, TextSlot::Kind::heading_level, 18},
      {{rule(5, 30, std::nullopt)}, 5, TextSlot::Kind::heading, 30},
      {{rule(3, 30, "Garamond"), rule(3, 9, std::nullopt)}, 3, TextSlot::Kind::heading_level, 30},
  };
  for (const auto& c : cases) {
    auto face = heading_face(profile_with(c.rules), c.level);
    EXPECT_EQ(face.slot.kind, c.kind);
    EXPECT_FLOAT_EQ(face.size, c.size);
    // The level is compared just for the slot kind that is chosen by level.
    if (c.kind == TextSlot::Kind::heading_level) {
      EXPECT_EQ(face.slot.level, c.level);
    }
  }
}

TEST(StyledHeading, LinesAlignByTheAlignmentText) {
  FixedMeasurer measurer;  // 1 mm a character: "Hi " + "there" is 8 mm wide
  struct Case {
    std::string alignment;
    float x;
  };
  // The right edge is 150 - 15 = 135, so 8 mm of text starts at 127. Centring uses the whole page
  // width, (150 - 8) / 2 = 71; the middle of the text area would give 73.5. "justify" and an empty
  // text centre as well.
  const Case cases[] = {{"left", 20}, {"right", 127}, {"center", 71}, {"justify", 71}, {"", 71}};
  for (const auto& c : cases) {
    auto layout =
        layout_styled_heading(measurer, profile_with(), 2, runs_of({{"Hi there", false}}), c.alignment, page);
    ASSERT_EQ(layout.lines.size(), 1u);
    const auto& line = layout.lines[0];
    EXPECT_FLOAT_EQ(line.width, 8);
    ASSERT_EQ(line.x.size(), 2u);
    EXPECT_FLOAT_EQ(line.x[0], c.x) << c.alignment;
    // The second word starts after "Hi ", 3 mm further on, whatever the alignment.
    EXPECT_FLOAT_EQ(line.x[1], c.x + 3);
  }
}

TEST(StyledHeading, BaselineMovesByBodySizesAndLineAdvances) {
  FixedMeasurer measurer;
  const float body = 10 * mm_per_point;
  auto empty = layout_styled_heading(measurer, profile_with(), 2, runs_of({{"   ", false}}), "left", page);
  EXPECT_TRUE(empty.lines.empty());
  // A heading of blanks gives no line but still takes its space, half a body size before and a
  // quarter after.
  EXPECT_NEAR(empty.baseline_after, 200 - 0.75f * body, 1e-4f);

  // A 15 pt heading at 1.5 line height; the writer's factor 2 doubles the advance.
  auto two = layout_styled_heading(measurer, profile_with(), 2,
                                   runs_of({{std::string(112, 'a') + " bbbb", false}}), "left", page, 2);
  // The text area is 150 - 20 - 15 = 115 mm wide, and 112 letters, a blank and 4 more letters need
  // 117.
  ASSERT_EQ(two.lines.size(), 2u);
  const float advance = 15 * mm_per_point * 1.5f * 2;
  EXPECT_NEAR(two.lines[0].baseline, 200 - 0.5f * body, 1e-4f);
  EXPECT_NEAR(two.lines[1].baseline, 200 - 0.5f * body - advance, 1e-4f);
  // Two advances, one for each line, follow the half body size before the heading, and the quarter
  // after it comes last.
  EXPECT_NEAR(two.baseline_after, 200 - 0.75f * body - 2 * advance, 1e-3f);
}

TEST(StyledHeading, WideWordStandsAloneAndIsNotSplit) {
  FixedMeasurer measurer;
  HeadingPage narrow = page;
  // 40 - 20 - 15 leaves 5 mm, while "Extraordinary" needs 13. It overflows its line whole, and
  // "day" goes to the next.
  narrow.width = 40;  // measure 5 mm
  auto layout = layout_styled_heading(measurer, profile_with(), 1, runs_of({{"Extraordinary day", false}}),
                                      "left", narrow);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(testing::texts({layout.lines[0].spans})[0], "Extraordinary");
  EXPECT_EQ(testing::texts({layout.lines[1].spans})[0], "day");
}

TEST(StyledHeading, EveryFaceBoldAndRightToLeftLinesInVisualOrder) {
  FixedMeasurer measurer;
  // The runs are given in reading order. The line is expected in display order from left to right,
  // which puts the second Hebrew word first.
  auto mixed = layout_styled_heading(
      measurer, profile_with(), 2,
      runs_of({{"\u05E9\u05DC\u05D5\u05DD ", false}, {"\u05E2\u05D5\u05DC\u05DD", true}}), "left", page);
  ASSERT_EQ(mixed.lines.size(), 1u);
  const auto& spans = mixed.lines[0].spans;
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].text, "\u05E2\u05D5\u05DC\u05DD");  // the second word shows first
  EXPECT_EQ(spans[0].face, face_bold_italic);
  EXPECT_EQ(spans[1].face, face_bold);

  auto latin = layout_styled_heading(measurer, profile_with(), 2, runs_of({{"One ", false}, {"two", true}}),
                                     "left", page);
  ASSERT_EQ(latin.lines[0].spans.size(), 2u);
  // The blank between words is not part of the span's text; it shows up in the x positions.
  EXPECT_EQ(latin.lines[0].spans[0].text, "One");
  EXPECT_EQ(latin.lines[0].spans[1].face, face_bold_italic);
}

// Italic letters twice as wide as upright ones, and a blank after a letter narrower when shaped
// with it (as a face's spacing does): the pen after a word moves by the blank of the next style.
class FaceWidths : public TextMeasurer {
 public:
  // Slot and size are ignored, so widths depend on the letters and the italic bit alone.
  float text_width(const TextSlot&, std::string_view text, std::uint8_t face, float) const override {
    const float unit = (face & face_italic) ? 2.0f : 1.0f;
    float width = unit * static_cast<float>(count_characters(text));
    // A blank measured alone keeps its full width; the narrowing needs a letter before it. "One "
    // is thus 3.5 wide, not 3 + 1.
    if (text.size() > 1 && text.back() == ' ') width -= 0.5f;
    return width;
  }
  bool has_loaded_font(const TextSlot&) const override { return true; }
};

TEST(StyledHeading, BlankAfterAWordTakesTheNextWordsStyle) {
  FaceWidths measurer;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> runs;
    float second_x;  // from the first span's x
    float width;
  };
  const Case cases[] = {
      // "One" 3, its blank in the italic style 2; "two" italic 6.
      {"style changes", {{"One ", false}, {"two", true}}, 5, 11},
      // Same style: "One " measured as one text, 4 - 0.5.
      {"same style", {{"One two", false}}, 3.5f, 6.5f},
  };
  for (const Case& c : cases) {
    auto layout = layout_styled_heading(measurer, profile_with(), 2, runs_of(c.runs), "left", page);
    ASSERT_EQ(layout.lines.size(), 1u) << c.name;
    const auto& line = layout.lines[0];
    ASSERT_EQ(line.x.size(), 2u) << c.name;
    // The difference between the two positions leaves out the 20 mm left margin.
    EXPECT_FLOAT_EQ(line.x[1] - line.x[0], c.second_x) << c.name;
    EXPECT_FLOAT_EQ(line.width, c.width) << c.name;
  }
}

TEST(StyledHeading, PageBreaksBeforeTheLineThatDoesNotFit) {
  FixedMeasurer measurer;
  HeadingPage low = page;
  low.width = 60;  // measure 25 mm: three lines
  // Puts the first line's baseline one advance and 1 mm above the 20 mm bottom margin, once the
  // half body size is taken off. A second line would have its baseline at 21 mm, which is too low,
  // so it has to turn the page.
  low.baseline = 20 + 0.5f * 10 * mm_per_point + 15 * mm_per_point * 1.5f + 1;
  auto layout = layout_styled_heading(measurer, profile_with(), 2,
                                      runs_of({{"aaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbb cccccc", false}}),
                                      "left", low);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_FALSE(layout.lines[0].new_page_before);
  // The flag marks the line that opens the new page, and that line starts at the page's top
  // baseline of 250. The third line follows on the same page without a flag.
  EXPECT_TRUE(layout.lines[1].new_page_before);
  EXPECT_FLOAT_EQ(layout.lines[1].baseline, 250);
  EXPECT_FALSE(layout.lines[2].new_page_before);
  // The notes' reserve is the first page's: the lines after the turn stand on a page without
  // notes, down to the bottom margin.
  HeadingPage noted = low;
  // 20 + 230 reaches the top baseline of 250, so not even the first line fits on this page. If the
  // reserve also held after the turn, the later lines would turn again.
  noted.footnote_reserve = 230;
  layout = layout_styled_heading(measurer, profile_with(), 2,
                                 runs_of({{"aaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbb cccccc", false}}), "left",
                                 noted);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_TRUE(layout.lines[0].new_page_before);
  EXPECT_FALSE(layout.lines[1].new_page_before);
  EXPECT_FALSE(layout.lines[2].new_page_before);
}

// The heading grid: defaults held inside a short box, and each member's clamp and type rule.
TEST(HeadingElementLayouts, DefaultsAndClamps) {
  const auto defaults = model::read_heading_element_layouts(*json::parse("{}"), 2);
  // Fixes the number of entries before the indexing below; the order of names is part of the
  // contract.
  ASSERT_EQ(defaults.size(), 6u);
  const char* names[] = {"image", "number", "pov", "title", "subtitle", "ornament"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(defaults[i].name, names[i]);
    EXPECT_EQ(defaults[i].layer, static_cast<float>(i));
  }
  // 1.75 + 0.25 = 2, the box height passed in, so the title ends exactly at the bottom of the
  // short box.
  EXPECT_EQ(defaults[3].y, 1.75f);
  EXPECT_EQ(defaults[3].height_em, 0.25f);
  EXPECT_EQ(defaults[3].font_size_pt, 22.0f);
  EXPECT_FALSE(defaults[0].has_font_size);
  EXPECT_EQ(defaults[5].x, 35.0f);

  // Mixes values out of range, values of the wrong type and valid ones, so that one bad member is
  // seen not to spoil its neighbours.
  const auto read = model::read_heading_element_layouts(*json::parse(R"({"elements":{
      "title":{"x":120,"align":"justify","fontSizePt":3,"layer":25.5,"hidden":"yes","y":4},
      "image":{"width":0,"fontSizePt":30,"align":"right","hidden":true},
      "number":{"x":"10","y":null}, "pov": 7}})"),
                                                 16);
  const model::HeadingElementPlacement& title = read[3];
  // x is held to 99 and the width to 1, so that together they end at 100.
  EXPECT_EQ(title.x, 99.0f);
  EXPECT_EQ(title.width, 1.0f);
  EXPECT_EQ(title.align, "center");
  EXPECT_EQ(title.font_size_pt, 6.0f);
  EXPECT_EQ(title.layer, 20.0f);
  // The text "yes" is not a boolean and leaves the element visible, while the image's true is
  // taken.
  EXPECT_FALSE(title.hidden);
  EXPECT_EQ(title.y, 4.0f);
  const model::HeadingElementPlacement& image = read[0];
  EXPECT_EQ(image.width, 1.0f);
  // The image has no font size, so the 30 given for it is dropped instead of clamped.
  EXPECT_EQ(image.font_size_pt, 0.0f);
  EXPECT_EQ(image.align, "right");
  EXPECT_TRUE(image.hidden);
  EXPECT_EQ(read[1].x, 0.0f);                                                   // a text is not a number
  EXPECT_EQ(read[1].y, 5.0f);                                                   // nor is null
  EXPECT_EQ(read[2], model::read_heading_element_layouts(*json::parse("{}"), 16)[2]);  // not an object: defaults
}

}  // namespace
}  // namespace sorvel::domain
