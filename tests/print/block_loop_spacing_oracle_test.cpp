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
  struct Case {
    float after_first, before_second;
    double extra_em;  // over headings parted by the second's space alone
  };
  double alone = 0;
  for (const Case& c : {Case{0, 2, 0}, Case{1, 2, 0}, Case{3, 2, 1}}) {
    SCOPED_TRACE(c.after_first);
    test_support::PrintedBlocks printed(
        "heading-gap", {paragraph("opening", "Opening words take the drop capital."),
                        heading("h1", "Northward", 1, c.after_first), heading("h2", "Southward", c.before_second, 1),
                        paragraph("after", "Plain lines follow.")});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const double gap = distance(printed, "Northward", "Southward");
    ASSERT_GT(gap, 0);
    if (c.after_first == 0) alone = gap;
    EXPECT_NEAR(gap - alone, c.extra_em * kEmPt, 0.6);
  }
}

}  // namespace
}  // namespace sorvel::print
