// A part's divider page in print, judged by pdftotext's word boxes: the number line small in the
// body face, the title as a level-1 heading, the subtitle a little larger than the text.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

void adjust_part(model::Book& book, std::optional<std::uint32_t> number) {
  for (auto& section : book.sections)
    if (auto* part = std::get_if<model::Part>(&section)) {
      part->part_number = number;
      part->title = "Coastlands";
      part->subtitle = "Riverward";
    }
}

double height(const test_support::WordBox& box) { return box.y_max - box.y_min; }

TEST(PartPages, TheNumberLineTitleAndSubtitleTakeTheirSizes) {
  test_support::PrintedBlocks numbered("part-numbered", {}, [](model::Book& book) { adjust_part(book, 3); });
  ASSERT_TRUE(numbered.exported) << numbered.exported.error();
  const int page = numbered.page_with("Coastlands");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::word_boxes(numbered.pdf.string(), page);
  ASSERT_TRUE(boxes.count("Part") && boxes.count("3") && boxes.count("Riverward"));
  // Sizes 0.85, 2 and 1.1 times the text's.
  EXPECT_NEAR(height(boxes.at("Part")) / height(boxes.at("Riverward")), 0.85 / 1.1, 0.05);
  EXPECT_NEAR(height(boxes.at("Coastlands")) / height(boxes.at("Riverward")), 2.0 / 1.1, 0.1);
  // In that order down the page.
  EXPECT_LT(boxes.at("Part").y_max, boxes.at("Coastlands").y_max);
  EXPECT_LT(boxes.at("Coastlands").y_max, boxes.at("Riverward").y_min);

  test_support::PrintedBlocks plain("part-plain", {}, [](model::Book& book) { adjust_part(book, std::nullopt); });
  ASSERT_TRUE(plain.exported) << plain.exported.error();
  const int unnumbered = plain.page_with("Coastlands");
  ASSERT_GT(unnumbered, 0);
  EXPECT_EQ(test_support::word_boxes(plain.pdf.string(), unnumbered).count("Part"), 0u);
}

}  // namespace
}  // namespace sorvel::print
