// The space a block's own settings put around it in print, judged by pdftotext's word boxes: a
// paragraph's space above stepped to quarter lines and held to twelve, and two headings in a row
// parted by the larger of their spaces only.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

model::ContentNode paragraph(const std::string& id, const std::string& text, std::optional<float> before = {}) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back();
  p.runs.back().text = text;
  p.space_before_em = before;
  return p;
}

model::ContentNode heading(const std::string& id, const std::string& text, float before, float after) {
  model::Heading h;
  h.id = id;
  h.level = 2;
  h.text = text;
  h.space_before_em = before;
  h.space_after_em = after;
  return h;
}

// The distance in points from the first word's top to the second's, on the page of the first.
double distance(const test_support::PrintedBlocks& printed, const std::string& first, const std::string& second) {
  const int page = printed.page_with(first);
  if (page == 0) return 0;
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  if (!boxes.count(first) || !boxes.count(second)) return 0;
  return boxes.at(second).y_min - boxes.at(first).y_min;
}

constexpr double kEmPt = 11;  // the fixture's base size

TEST(BlockLoopSpacing, AParagraphsSpaceAboveIsSteppedToQuarterLinesAndHeldToTwelve) {
  struct Case {
    std::optional<float> before;
    double lines;
  };
  double plain = 0;
  for (const Case& c : {Case{std::nullopt, 0}, Case{0.1f, 0}, Case{0.2f, 0.25}, Case{-3.0f, 0}, Case{1.0f, 1},
                        Case{30.0f, 12}}) {
    const std::string name = c.before ? std::to_string(*c.before) : "none";
    SCOPED_TRACE(name);
    test_support::PrintedBlocks printed(
        "loop-spacing", {paragraph("opening", "Opening words take the drop capital."),
                         paragraph("upper", "Quollfirst stands here."), paragraph("lower", "Quollsecond below.", c.before)});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const double gap = distance(printed, "Quollfirst", "Quollsecond");
    ASSERT_GT(gap, 0);
    if (!c.before) plain = gap;
    EXPECT_NEAR(gap - plain, c.lines * kEmPt, 0.6);
  }
}

TEST(BlockLoopSpacing, AHeadingAfterAHeadingTakesOnlyTheLargerSpace) {
  // The second heading asks for 2 em above (on top of its level's spacing); the first asks for
  // 0, 1, 3 or 6 em below (on top of its level's). While the second's space is the larger, the
  // first's own space changes nothing; once the first's is the larger (from 3 em), only it
  // parts them.
  const auto gap_after = [](float after_first) {
    test_support::PrintedBlocks printed(
        "heading-gap", {paragraph("opening", "Opening words take the drop capital."),
                        heading("h1", "Northward", 1, after_first), heading("h2", "Southward", 2, 1),
                        paragraph("after", "Plain lines follow.")});
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    return distance(printed, "Northward", "Southward");
  };
  const double alone = gap_after(0);
  ASSERT_GT(alone, 0);
  EXPECT_NEAR(gap_after(1), alone, 0.6) << "the second heading's larger space alone parts them";
  EXPECT_NEAR(gap_after(6) - gap_after(3), 3 * kEmPt, 0.6) << "and only it counts";
}

}  // namespace
}  // namespace sorvel::print
