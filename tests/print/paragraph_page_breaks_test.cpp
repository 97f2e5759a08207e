#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"

#include <gtest/gtest.h>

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

TEST(ParagraphPageBreaks, AParagraphMovesWholeOnlyWhenFewerThanTwoOfItsLinesWouldStay) {
  const struct {
    const char* name;
    float room_lines;
    std::size_t lines;
    bool moves;
  } cases[] = {
      {"fits where it stands", 4, 4, false},
      {"three lines, room for two: moves whole", 2, 3, true},
      {"four lines, room for three: split three and one", 3, 4, false},
      {"five lines, room for four: split four and one", 4, 5, false},
      {"five lines, room for one: moves whole", 1, 5, true},
      {"five lines, room for two: split two and three", 2, 5, false},
      {"two lines, room for one: moves whole", 1, 2, true},
      {"room for none: moves whole", 0, 3, true},
      {"taller than a page with one line of room: starts here", 1, 14, false},
      {"taller than a page with no line of room: moves", 0.5f, 14, true},
      {"at the top of a page: never moves", 10, 3, false},
      {"zero lines", 1, 0, false},
  };
  for (const auto& c : cases) {
    auto context = page_with_room(c.room_lines);
    EXPECT_EQ(paragraph_moves_to_next_page(context, c.lines, 5), c.moves) << c.name;
  }
}

// What a heading keeps below itself so that the paragraph after it stays: two lines, but all of a
// paragraph of three or fewer.
TEST(ParagraphPageBreaks, TheRoomAParagraphNeedsToStay) {
  const std::size_t rows[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 2}, {12, 2}};
  for (const auto& row : rows) EXPECT_EQ(room_to_stay(row[0]), row[1]) << row[0] << " lines";
  EXPECT_FALSE(stays_with_room(3, 2));
  EXPECT_TRUE(stays_with_room(4, 3));
  EXPECT_FALSE(stays_with_room(5, 0));
}

TEST(ParagraphPageBreaks, LinesFittingCountALineThatEndsOnTheLimitAndTheNotesQueued) {
  auto context = page_with_room(3);
  EXPECT_EQ(lines_fitting_here(context, 5, 10), 3u);
  context.note_reserve_mm = 10;  // two lines' worth
  EXPECT_EQ(lines_fitting_here(context, 5, 10), 1u);
  EXPECT_TRUE(paragraph_moves_to_next_page(context, 3, 5));
}

TEST(ParagraphPageBreaks, NoKeepDecisionWithoutABodyFont) {
  // No font table: the lines break wherever the fit rule breaks them, and no page is started.
  auto context = page_with_room(1);
  const auto pages = context.page_count;
  keep_paragraph_lines_together(context, 5, 5, false);
  EXPECT_EQ(context.page_count, pages);
}

}  // namespace
}  // namespace sorvel::print
