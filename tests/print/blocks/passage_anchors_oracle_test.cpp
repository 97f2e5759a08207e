// Page objects anchored to a passage land on the pages that passage is printed on, as pdftotext
// reads the exported book.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

model::PrintPageObject::Text frame_on(std::string words, std::string target, std::uint32_t offset) {
  model::PrintPageObject::Text t;
  t.id = words;
  t.page = 1;
  t.anchor = model::PlacementAnchor{std::move(target), offset};
  t.wrap = "front";
  t.runs = {model::TextRun{}};
  t.runs[0].text = std::move(words);
  t.x = t.y = 0.05f;
  t.width = 0.6f;
  t.height = 0.06f;
  t.size_pt = 9;
  return t;
}

TEST(PassageAnchorsPrinted, ObjectsFollowTheirPassageFromItsFirstPageToItsLast) {
  // After an opening paragraph (which takes any initial), one paragraph long enough for several
  // pages, its first and last words easy to find.
  model::Paragraph opening;
  opening.runs = {model::TextRun{}};
  opening.runs[0].text = "The opening paragraph of the chapter comes first.";
  model::Paragraph letter;
  letter.id = "long-letter";
  letter.runs = {model::TextRun{}};
  std::string text = "Qx7open";
  for (int i = 0; i < 500; ++i) text += " the river ran on past the mill and";
  letter.runs[0].text = text + " Qx9shut";
  test_support::PrintedBlocks printed("passage-anchors", {opening, letter}, [](model::Book& book) {
    book.export_settings.print.page_objects = {frame_on("Framefirst", "passage/long-letter", 0),
                                               frame_on("Framesecond", "passage/long-letter", 1),
                                               frame_on("Framecapped", "passage/long-letter", 400),
                                               frame_on("Framelost", "passage/no-such-block", 0)};
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int first = printed.page_with("Qx7open");
  const int last = printed.page_with("Qx9shut");
  ASSERT_GT(first, 0);
  ASSERT_GE(last, first + 2);
  const auto& ranges = printed.exported->places.passage_ranges;
  ASSERT_EQ(ranges.count("passage/long-letter"), 1u);
  EXPECT_EQ(ranges.at("passage/long-letter"),
            std::make_pair(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)));
  EXPECT_EQ(printed.page_with("Framefirst"), first);
  EXPECT_EQ(printed.page_with("Framesecond"), first + 1);
  EXPECT_EQ(printed.page_with("Framecapped"), last);
  // An anchor that names no block keeps the object on its own page.
  EXPECT_EQ(printed.page_with("Framelost"), 1);
  // The anchors are placed by the pass that prints the page facts: no pass more than without them.
  EXPECT_EQ(printed.exported->passes, 2u);
}

}  // namespace
}  // namespace sorvel::print
