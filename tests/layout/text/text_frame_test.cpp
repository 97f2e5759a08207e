#include "src/domain/layout/frames/text_frame.hpp"

#include <gtest/gtest.h>

#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

using testing::FixedMeasurer;

model::TextRun run(std::string text, std::optional<float> size_em = std::nullopt) {
  model::TextRun r;
  r.text = std::move(text);
  r.size_em = size_em;
  return r;
}

// A 150 x 230 mm page; the frame is 75 mm wide and 57.5 mm tall, its top 184 mm up.
PageTextFrame frame_of(std::vector<model::TextRun> runs, float padding = 3) {
  PageTextFrame frame;
  frame.id = "note";
  frame.runs = std::move(runs);
  frame.x = 0.1f;
  frame.y = 0.2f;
  frame.width = 0.5f;
  frame.height = 0.25f;
  frame.size = 10;
  frame.padding = padding;
  return frame;
}

TEST(TextFrame, ClipIsTheFrameRectangleInPoints) {
  FixedMeasurer measurer;
  auto layout = layout_text_frame(measurer, frame_of({}), 150, 230);
  EXPECT_NEAR(layout.clip.x, 42.52f, 0.005f);
  EXPECT_NEAR(layout.clip.y, 358.58f, 0.005f);
  EXPECT_NEAR(layout.clip.width, 212.60f, 0.005f);
  EXPECT_NEAR(layout.clip.height, 162.99f, 0.005f);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_FALSE(layout.overflowed);
}

TEST(TextFrame, LinesFollowPaddingSizeAndScale) {
  FixedMeasurer measurer;
  const float pt = mm_per_point;
  // The measure is 75 - 2 x 3 pt: the second paragraph takes two lines.
  auto layout = layout_text_frame(measurer,
                                  frame_of({run("First line\n\n"), run("Big ", 2.0f),
                                            run(std::string(40, 'w') + " " + std::string(40, 'v'))}),
                                  150, 230);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_FALSE(layout.overflowed);
  float y = 184 - 3 * pt;
  EXPECT_NEAR(layout.lines[0].baseline, y - 10 * pt, 1e-3f);
  EXPECT_FLOAT_EQ(layout.lines[0].x[0], 15 + 3 * pt);
  EXPECT_FLOAT_EQ(layout.lines[0].x[1], 15 + 3 * pt + 6);     // "First" and its blank
  y -= 12 * pt;                                               // the first line
  y -= 1.2f * 10 * pt;                                        // the empty paragraph
  EXPECT_NEAR(layout.lines[1].baseline, y - 20 * pt, 1e-3f);  // a span of scale 2 makes it 20 pt
  EXPECT_FLOAT_EQ(layout.lines[1].size, 20);
  y -= 24 * pt;
  EXPECT_NEAR(layout.lines[2].baseline, y - 10 * pt, 1e-3f);
}

TEST(TextFrame, BlankOrEmptyTextDrawsNothing) {
  FixedMeasurer measurer;
  auto blank = layout_text_frame(measurer, frame_of({run("   "), run("\nword")}), 150, 230);
  ASSERT_EQ(blank.lines.size(), 1u);
  EXPECT_NEAR(blank.lines[0].baseline, 184 - 13 * mm_per_point, 1e-3f);  // the blanks did not lower it
}

TEST(TextFrame, OverflowCutsAtTheBottomAndStopsLaterParagraphs) {
  FixedMeasurer measurer;
  std::string many;
  for (int i = 0; i < 20; ++i) many += "line" + std::to_string(i) + "\n";
  auto layout = layout_text_frame(measurer, frame_of({run(many + "\n\nlast")}), 150, 230);
  EXPECT_TRUE(layout.overflowed);
  // 57.5 mm less the padding holds 13 lines of 10 pt at 1.2.
  ASSERT_EQ(layout.lines.size(), 13u);
  EXPECT_EQ(layout.lines.back().spans[0].text, "line12");
  for (const auto& line : layout.lines) EXPECT_GE(line.baseline, 126.5f + 3 * mm_per_point);
}

TEST(TextFrame, PaddingWiderThanTheFrameSetsAWordALineAndOverflows) {
  FixedMeasurer measurer;
  auto layout = layout_text_frame(measurer, frame_of({run("a b c")}, 200), 150, 230);
  // The text starts below the frame's bottom: nothing fits.
  EXPECT_TRUE(layout.overflowed);
  auto wide = frame_of({run("a b c")}, 110);  // 38.8 mm each side: more than half of 75 mm
  wide.height = 0.9f;
  wide.y = 0.05f;
  auto words = layout_text_frame(measurer, wide, 150, 230);
  ASSERT_EQ(words.lines.size(), 3u);
  EXPECT_TRUE(words.overflowed);
}

TEST(TextFrame, SuperscriptAndMissingFontsMeasureByCharacters) {
  FixedMeasurer nothing_loaded(1, false);
  StyledSpan span;
  span.text = "ab";
  EXPECT_NEAR(frame_text_width(nothing_loaded, span, span.text, 10), 10 * 0.45f * mm_per_point * 2, 1e-5f);
  span.superscript = true;
  span.scale = 2;
  EXPECT_NEAR(frame_text_width(nothing_loaded, span, span.text, 10), 6.5f * 0.45f * mm_per_point * 2 * 2,
              1e-5f);
}

TEST(TextFrame, OverflowIsListedOncePerPage) {
  FrameOverflows overflows;
  record_frame_overflow(overflows, 5, "note");
  record_frame_overflow(overflows, 5, "note");
  record_frame_overflow(overflows, 5, "other");
  record_frame_overflow(overflows, 6, "note");
  EXPECT_EQ(overflows[5], (std::vector<std::string>{"note", "other"}));
  EXPECT_EQ(overflows[6], (std::vector<std::string>{"note"}));
}

}  // namespace
}  // namespace sorvel::domain

namespace sorvel::domain {
namespace {

// Runs cut at line feeds: the texts of each line's runs, as `|`-joined cells.
std::vector<std::string> cut_lines(const std::vector<std::string>& texts) {
  std::vector<model::TextRun> runs;
  for (const auto& text : texts) {
    model::TextRun r;
    r.text = text;
    r.bold = true;  // every other field is copied with the piece
    runs.push_back(r);
  }
  std::vector<std::string> out;
  for (const auto& line : split_text_lines(runs)) {
    std::string cell;
    for (const auto& piece : line) {
      EXPECT_EQ(piece.bold, std::optional<bool>(true));
      cell += (cell.empty() ? "" : "|") + piece.text;
    }
    out.push_back(cell);
  }
  return out;
}

TEST(SplitTextLines, LineFeedsSeparateLinesAndNothingGivesOneEmptyLine) {
  struct Case {
    std::vector<std::string> runs;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{}, {""}},                        // no runs: one empty line
      {{""}, {""}},                      // an empty run adds nothing
      {{"one", "two"}, {"one|two"}},     // no line feed: one line of both runs
      {{"a\n", "\nb"}, {"a", "", "b"}},  // the empty stretch between the breaks is a line
      {{"a\n\nb"}, {"a", "", "b"}},      // k line feeds give k + 1 lines
      {{"\n"}, {"", ""}},                // a lone line feed: two empty lines
      {{"a\r\nb"}, {"a\r", "b"}},        // a carriage return stays in the text
  };
  for (const auto& c : cases) EXPECT_EQ(cut_lines(c.runs), c.lines) << ::testing::PrintToString(c.runs);
}

}  // namespace
}  // namespace sorvel::domain
