#include <gtest/gtest.h>

#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"

namespace sorvel::print {
namespace {

// A page of ten 5 mm lines between the margins: the cursor stands `lines_left` lines above the
// bottom limit.
PdfWriterContext page_with_room(float lines_left) {
  PdfWriterContext context;
  context.page_height_mm = 70;
  context.margin_top_mm = 10;
  context.margin_bottom_mm = 10;
  context.cursor_y_mm = 10 + 5 * lines_left;
  return context;
}

struct BreakCase {
  const char* name;
  float room_lines;
  std::size_t lines;
  float keep_after;
  bool relax;
  std::vector<std::size_t> breaks;
};

TEST(ParagraphPageBreaks, NoPageBeginsWithALastLineOrEndsWithAFirstLine) {
  const std::vector<BreakCase> cases = {
      {"fits where it stands", 4, 4, 0, false, {}},
      {"five lines, room for four: three here, two there", 4, 5, 0, false, {3}},
      {"three lines, room for one: moves whole", 1, 3, 0, false, {0}},
      {"three lines, room for two: moves whole", 2, 3, 0, false, {0}},
      {"three lines, room for two, relaxed: starts here", 2, 3, 0, true, {2}},
      {"two lines, room for one: moves whole", 1, 2, 0, false, {0}},
      {"relaxed with room for one line only still moves whole", 1, 3, 0, true, {0}},
      // An empty page takes as many as fit, but not all but one.
      {"taller than a page, from an empty page", 10, 21, 0, false, {10, 19}},
      {"taller than a page, mid page", 3, 14, 0, false, {3, 12}},
      {"last line filling the page moves on with what follows", 4, 4, 5, false, {3}},
      {"keep-after never leaves two lines alone", 2, 2, 5, false, {}},
      {"keep-after with room below the last line", 5, 4, 5, false, {}},
      {"zero lines", 3, 0, 0, false, {}},
  };
  for (const auto& c : cases) {
    auto context = page_with_room(c.room_lines);
    EXPECT_EQ(plan_paragraph_page_breaks(context, 5, c.lines, c.keep_after, c.relax), c.breaks) << c.name;
  }
  auto context = page_with_room(2);
  EXPECT_TRUE(plan_paragraph_page_breaks(context, 0, 5, 0, false).empty()) << "no line height";
}

TEST(ParagraphPageBreaks, NotesQueuedOnThePageShortenItsRoom) {
  auto context = page_with_room(4);
  context.note_reserve_mm = 10;  // two lines' worth
  EXPECT_EQ(plan_paragraph_page_breaks(context, 5, 3, 0, false), std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace sorvel::print
