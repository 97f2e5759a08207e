#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"

#include <gtest/gtest.h>

#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"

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

using Breaks = std::vector<std::size_t>;

TEST(ParagraphPageBreaks, ABodyParagraphLeavesNeitherItsFirstNorItsLastLineAlone) {
  const struct {
    const char* name;
    float room_lines;
    std::size_t lines;
    float keep_after_lines;
    bool relax;
    Breaks breaks;
  } cases[] = {
      {"fits where it stands", 4, 4, 0, false, {}},
      {"five lines, room for four: three here, two over", 4, 5, 0, false, {3}},
      {"four lines, room for three: two here, two over", 3, 4, 0, false, {2}},
      {"five lines, room for two: two here, three over", 2, 5, 0, false, {2}},
      {"three lines, room for one: moves whole", 1, 3, 0, false, {0}},
      {"three lines, room for two: moves whole", 2, 3, 0, false, {0}},
      {"three lines, room for two, relaxed: two here, the last over", 2, 3, 0, true, {2}},
      {"relaxed, room for one: still moves whole", 1, 3, 0, true, {0}},
      {"two lines, room for one: moves whole", 1, 2, 0, false, {0}},
      {"no room at all: moves whole", 0, 3, 0, false, {0}},
      {"taller than a page on an empty page: a page each, two on the last", 10, 21, 0, false, {10, 19}},
      {"one line more than a page on an empty page: nine and two", 10, 11, 0, false, {9}},
      {"taller than a page with one line of room: its first line starts here", 1, 14, 0, false, {1, 11}},
      {"taller than a page with half a line of room: moves", 0.5f, 14, 0, false, {0, 10}},
      {"kept with what follows: the last line goes over with it", 4, 4, 1, false, {3}},
      {"kept with what follows, three lines: two stay", 3, 3, 1, false, {2}},
      {"kept with what follows, two lines: both stay", 2, 2, 1, false, {}},
      {"kept with what follows, room to spare: stays whole", 6, 4, 1, false, {}},
      {"no lines", 3, 0, 0, false, {}},
  };
  for (const auto& c : cases) {
    auto context = page_with_room(c.room_lines);
    EXPECT_EQ(plan_paragraph_page_breaks(context, 5, c.lines, 5 * c.keep_after_lines, c.relax), c.breaks)
        << c.name;
  }
  auto context = page_with_room(4);
  EXPECT_EQ(plan_paragraph_page_breaks(context, 0, 5, 0, false), Breaks{}) << "no line height";
  context.note_reserve_mm = 10;  // the notes queued take two lines' room
  EXPECT_EQ(plan_paragraph_page_breaks(context, 5, 5, 0, false), Breaks{2});
}

TEST(ParagraphPageBreaks, ThePlannedSplitIsWhatThePrintRiskReportIsTold) {
  PrintRiskRecorder collector;
  auto context = page_with_room(4);
  context.page_count = 7;
  context.risk_recorder = &collector;
  plan_paragraph_page_breaks(context, 5, 5, 0, false);
  plan_paragraph_page_breaks(context, 5, 0, 0, false);  // no lines: nothing recorded
  using F = domain::ParagraphFragment;
  EXPECT_EQ(collector.fragments, (std::vector<F>{{3, 5, 7, true, false}, {2, 5, 8, false, true}}));
  // The plan alone records nothing.
  context.cursor_y_mm = 20;
  EXPECT_EQ(paragraph_page_breaks(context, 5, 3, 0, false), Breaks{0});
  EXPECT_EQ(collector.fragments.size(), 2u);
}

// Lists, quotations and the text of other blocks decide once whether to move whole.
TEST(ParagraphPageBreaks, OtherBlocksMoveWholeOnlyWhenFewerThanTwoOfTheirLinesWouldStay) {
  const struct {
    const char* name;
    float room_lines;
    std::size_t lines;
    bool moves;
  } cases[] = {
      {"fits where it stands", 4, 4, false},
      {"three lines, room for two: moves whole", 2, 3, true},
      {"four lines, room for three: stays", 3, 4, false},
      {"five lines, room for one: moves whole", 1, 5, true},
      {"five lines, room for two: stays", 2, 5, false},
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

// The rule of a paragraph whose breaks are not planned (a drop capital's set as plain lines, or
// one without a body font): whole when fewer than two lines fit, or when one line would go over
// alone; otherwise its lines go over one by one.
TEST(ParagraphPageBreaks, TheSimpleRuleMovesAParagraphWholeOnlyForTwoLinesOrALoneLastLine) {
  const struct {
    const char* name;
    float room_lines;
    std::size_t lines;
    bool moves;
  } cases[] = {
      {"three lines, room for two: moves whole", 2, 3, true},
      {"three lines, room for one: moves whole", 1, 3, true},
      {"one line, room for one: fewer than two fit, moves", 1, 1, true},
      {"two lines, room for two: stays", 2, 2, false},
      {"five lines, room for four: one would go over alone, moves", 4, 5, true},
      {"five lines, room for three: stays, two go over", 3, 5, false},
      {"taller than a page, room for three: stays", 3, 14, false},
      {"at the top of a page: never moves", 10, 30, false},
      {"no lines", 1, 0, false},
  };
  for (const auto& c : cases) {
    auto context = page_with_room(c.room_lines);
    EXPECT_EQ(moves_whole_by_simple_rule(context, c.lines, 5), c.moves) << c.name;
  }
}

// A paragraph stays where two of its lines fit, but all of one of three lines or fewer.
TEST(ParagraphPageBreaks, TheRoomAParagraphNeedsToStay) {
  EXPECT_TRUE(stays_with_room(2, 2));
  EXPECT_TRUE(stays_with_room(5, 2));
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
