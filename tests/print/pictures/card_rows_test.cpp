// How a story card's rows fall on pages: pictures shrunk together to keep a block on its page,
// the cut into chunks, and the rows kept together.
#include <gtest/gtest.h>

#include "src/export/print/blocks/cards/card_rows.hpp"
#include "src/export/print/blocks/cards/styled_block_drawing.hpp"

namespace sorvel::print {
namespace {

StyledBlockRow text(float height = 5) { return StyledBlockRow::of(StyledRowKind::text, height); }
StyledBlockRow space(float height = 2) { return StyledBlockRow::space_row(height); }
StyledBlockRow picture(float height, float width = 80) {
  auto row = StyledBlockRow::of(StyledRowKind::picture, height);
  row.width = width;
  return row;
}

TEST(CardRows, PicturesShrinkTogetherToTheirFloorAndNoFurther) {
  // Three 60 mm pictures in 140 mm: t = (140 − 66) / 114, each 22 + t × 38 high.
  std::vector<StyledBlockRow> rows{picture(60), picture(60), picture(60)};
  shrink_card_pictures(rows, 140);
  for (const auto& row : rows) {
    EXPECT_NEAR(row.height, 46.67f, 0.01f);
    EXPECT_NEAR(row.width, 80 * 46.67f / 60, 0.05f);
  }
  EXPECT_NEAR(rows_height(rows, 0, 3), 140, 0.01f);
  // A gallery's pair row shrinks with them.
  std::vector<StyledBlockRow> paired{picture(60), StyledBlockRow::of(StyledRowKind::pair, 60), picture(60)};
  shrink_card_pictures(paired, 140);
  EXPECT_NEAR(paired[1].height, 46.67f, 0.01f);

  // A picture under the floor keeps its height; text never shrinks.
  std::vector<StyledBlockRow> mixed{text(30), picture(15), picture(80)};
  shrink_card_pictures(mixed, 90);
  EXPECT_FLOAT_EQ(mixed[0].height, 30);
  EXPECT_FLOAT_EQ(mixed[1].height, 15);
  EXPECT_NEAR(mixed[2].height, 45, 0.01f);

  // Nothing changes when the rows fit, or when even the floors would not.
  for (float room : {200.0f, 45.0f}) {
    std::vector<StyledBlockRow> unchanged{text(30), picture(80)};
    shrink_card_pictures(unchanged, room);
    EXPECT_FLOAT_EQ(unchanged[1].height, 80) << room;
  }
}

TEST(CardRows, ChunksEndWhereTheRoomEndsButNeverInsideAGroupThatFitsAPage) {
  const std::vector<StyledBlockRow> rows{text(), text(), text(), text(), text(), text()};
  // 17 mm of room take three rows of 5 mm.
  EXPECT_EQ(card_chunk_end(rows, {}, 0, 17, 100), 3u);
  // A group of rows 2..5 would be split: the break moves before it.
  EXPECT_EQ(card_chunk_end(rows, {{2, 5}}, 0, 17, 100), 2u);
  // A group taller than a page is split where the room ends.
  EXPECT_EQ(card_chunk_end(rows, {{2, 5}}, 0, 17, 12), 3u);
  // A row taller than the room still makes a chunk of its own.
  EXPECT_EQ(card_chunk_end({text(300), text()}, {}, 0, 100, 100), 1u);
  // Spaces and dividers at the end of a chunk open the next one instead; at the block's end
  // they stay.
  const std::vector<StyledBlockRow> spaced{text(), text(), space(), text()};
  EXPECT_EQ(card_chunk_end(spaced, {}, 0, 13, 100), 2u);
  const std::vector<StyledBlockRow> divided{text(), text(), StyledBlockRow::divider_row(1), space(1), text()};
  EXPECT_EQ(card_chunk_end(divided, {}, 0, 13, 100), 2u);
  EXPECT_EQ(card_chunk_end({text(), space()}, {}, 0, 13, 100), 2u);
}

TEST(CardRows, AChunkAsksForItsGroupAndABlockForItsFirstFourRows) {
  const std::vector<StyledBlockRow> rows{text(), text(), text(), text(), text(), text()};
  EXPECT_FLOAT_EQ(card_chunk_needed(rows, {}, 0, 100), 20);  // four rows before the block starts
  EXPECT_FLOAT_EQ(card_chunk_needed(rows, {}, 0, 15), 5);    // unless four rows do not fit a page
  EXPECT_FLOAT_EQ(card_chunk_needed(rows, {}, 2, 100), 5);
  EXPECT_FLOAT_EQ(card_chunk_needed(rows, {{2, 6}}, 2, 100), 20);
  EXPECT_FLOAT_EQ(card_chunk_needed(rows, {{0, 6}}, 0, 100), 30);  // a whole post that fits a page
}

// A message opens at a text row whose role is exactly a sender's; a role in other letters, or
// one that only begins with the word, opens none, nor does a row of another kind.
TEST(CardRows, MessagesOpenAtTheRowsOfTheirSenders) {
  auto row = [](const char* role, StyledRowKind kind = StyledRowKind::text) {
    auto made = StyledBlockRow::of(kind, 5);
    made.role = role;
    return made;
  };
  EXPECT_EQ(conversation_message_starts(
                {row("sender"), row("message"), row("message"), row("sender-right"), row("message-right")}),
            (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(conversation_message_starts(
                {row("Sender"), row("senders"), row("sender", StyledRowKind::picture), row("message")}),
            std::vector<std::size_t>{});
  EXPECT_EQ(conversation_message_starts({}), std::vector<std::size_t>{});
}

// Every chunk that asks for more room than is left starts a new page, even on a page just
// begun: two rows each taller than a page take a page each, with a blank page between them.
TEST(CardRows, AChunkTooTallForTheRoomBreaksThePageEvenAtItsTop) {
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  fonts::FontTable fonts;
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
  context->draft = true;
  const model::ContentNode block = model::Paragraph{};
  StyledBlockState state;
  state.block = &block;
  state.measures.card_width = 100;
  state.measures.inner_width = 100;
  state.measures.page_room = 180;
  ASSERT_TRUE(place_styled_block_rows(*context, {text(300), text(300)}, {}, state));
  // Page 1 has too little room for the first; after it, a fresh page 3 is broken again for the
  // second, which stands on page 4.
  EXPECT_EQ(context->page_count, 4u);
}

// A card's text row records the page under the anchors waiting for the next line and under its
// spans' index marks, whether its text prints as glyphs or as redaction bars.
TEST(CardRows, ATextRowRecordsItsAnchorsWithOrWithoutRedactionBars) {
  for (const std::string words : {"Harbour lights", "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88 lights"}) {
    SCOPED_TRACE(words);
    model::StyleProfile style;
    style.typography.base_font_size_pt = 10;
    fonts::FontTable fonts;
    auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
    const model::ContentNode block = model::Paragraph{};
    StyledBlockState state;
    state.block = &block;
    state.measures.card_width = 100;
    state.measures.inner_width = 100;
    state.measures.page_room = 180;
    StyledBlockRow row = text(5);
    row.size_pt = 10;
    domain::StyledSpan span;
    span.text = words;
    span.index_ref = "mark-1";
    row.spans = {span};
    anchor_at_next_line(*context, "empty-paragraph");
    ASSERT_TRUE(draw_styled_block_rows(*context, {row}, state));
    EXPECT_EQ(context->anchor_pages.count("empty-paragraph"), 1u);
    EXPECT_EQ(context->anchor_pages.count(index_mark_anchor("mark-1")), 1u);
    EXPECT_TRUE(context->anchors_waiting.empty());
  }
}

}  // namespace
}  // namespace sorvel::print
