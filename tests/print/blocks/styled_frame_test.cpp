// The frame of a styled story block: card widths, measures, the role typography and horizontal
// frame of text parts, the line-breaking passes and the rows they give, parallel lanes, and the
// reshaping of social posts and parallel timelines.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "src/export/print/blocks/cards/styled_block_drawing.hpp"
#include "src/export/print/blocks/cards/styled_measures.hpp"
#include "src/export/print/blocks/cards/styled_story_block.hpp"
#include "src/export/print/blocks/cards/styled_text_rows.hpp"
#include "src/domain/layout/breaking/styled_wrapping.hpp"

namespace sorvel::print {
namespace {

namespace d = sorvel::domain;

// Millimetres in one point (25.4 / 72), so a size in points times kMm is its em in millimetres: 10
// pt gives 3.5278 mm, the figure behind most lengths expected below.
constexpr float kMm = 0.35277778f;
const d::TextSlot kSans{d::TextSlot::Kind::story_sans, 0, {}};
const d::TextSlot kSerif{d::TextSlot::Kind::story_serif, 0, {}};

// The run carries nothing but its text; a test that needs bold or a size sets that field on the
// returned run itself.
model::TextRun run_of(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return run;
}

// A width is the smaller of the variant's own width and the content width. A post wants 103.72 mm,
// so it gets that on 120 mm but shrinks to 90 on a 90 mm column, while a story's 69.85 mm fits
// both. The letterhead and the letter block have no width of their own and take all 120 mm.
TEST(StyledFrame, CardsAreAsWideAsTheirLayoutAllows) {
  model::SocialPostBlock story, post;
  story.variant = "story";
  model::StoryDocumentBlock receipt, letterhead;
  receipt.variant = "document";
  receipt.artifact_type = "receipt";
  letterhead.variant = "document";
  const std::vector<std::tuple<model::ContentNode, float, float>> cases{
      {model::ContentNode{story}, 120, 69.85f},
      {model::ContentNode{post}, 120, 103.71667f},
      {model::ContentNode{story}, 90, 69.85f},
      {model::ContentNode{post}, 90, 90},
      {model::ContentNode{receipt}, 120, 84.666664f},
      {model::ContentNode{letterhead}, 120, 120},
      {model::ContentNode{model::LetterBlock{}}, 120, 120},
  };
  for (const auto& [block, content, width] : cases)
    EXPECT_FLOAT_EQ(styled_card_width(styled_block_words(block), content), width) << content;
  // The post above leaves its variant unset, so the width cases for it depend on this default
  // being filled in.
  EXPECT_EQ(styled_block_words(model::ContentNode{post}).variant, "post") << "a post without a variant";
}

// Padding is one em held within bounds. 10 pt gives 3.53 mm as it is, 4 pt gives 1.41 and is
// raised to 2, 24 pt gives 8.47 and is lowered to 6. On a 30 mm card the em of 12 pt, 4.23 mm,
// gives way to 3.6 mm, which is 0.12 of the card width.
TEST(StyledFrame, PaddingFollowsTheTextSizeWithinItsBounds) {
  const std::vector<std::tuple<float, float, float>> cases{
      {10, 150, 3.5277778f}, {4, 150, 2}, {24, 150, 6}, {12, 30, 3.6f}};
  for (const auto& [size, card, padding] : cases) {
    const auto m = styled_block_measures(size, card, 200);
    EXPECT_NEAR(m.padding, padding, 1e-4) << size << " pt on " << card << " mm";
    EXPECT_FLOAT_EQ(m.inner_width, card - 2 * padding);
    EXPECT_FLOAT_EQ(m.page_room, 200 - 2 * m.padding);
  }
  EXPECT_TRUE(styled_block_measures(10, 100, 200).two_columns);
  // At 16 pt the inner width is still about 88.7 mm, more than the 80 mm needed, so this case
  // fails on the text size alone.
  EXPECT_FALSE(styled_block_measures(16, 100, 200).two_columns) << "16 pt is too large for two columns";
  // 87.05 - 2 * 3.5278 is 79.994 mm, just under the limit, while the size of 10 pt would allow two
  // columns.
  EXPECT_FALSE(styled_block_measures(10, 87.05f, 200).two_columns) << "an inner width of 80 mm is too narrow";
  // Any padding would take a 1 mm card below 1 mm, so the result here can come from the lower
  // bound alone.
  EXPECT_FLOAT_EQ(styled_block_measures(10, 1, 200).inner_width, 1) << "never below 1 mm";
}

// The measures are built at 10 pt, so each expected size is ten times the factor of its role: 14
// means 1.4. Social bodies start from 9.2 pt, and the quote and postcard variants enlarge that by
// 1.5 and 1.18, giving 13.8 and 10.856.
TEST(StyledFrame, RolesSetTheirSizeFaceAndSlot) {
  const auto m = styled_block_measures(10, 150, 200);
  struct Case {
    std::string role;
    std::uint32_t level;
    StyledBlockWords words;
    float size;
    std::uint8_t face;
    d::TextSlot slot;
  };
  const std::vector<Case> cases{
      {"title", 0, {"letter", ""}, 14, d::face_bold, kSerif},
      {"title", 0, {"news", ""}, 17, d::face_bold, kSerif},
      {"title", 0, {"social", "post"}, 8.5f, d::face_bold, kSans},
      {"title", 0, {"callout", ""}, 12, d::face_bold, kSerif},
      {"masthead", 0, {"letter", ""}, 13, d::face_bold, kSerif},
      {"masthead", 0, {"news", ""}, 19, d::face_bold, kSerif},
      {"body", 0, {"social", "quote"}, 13.8f, d::face_regular, kSerif},
      {"body", 0, {"social", "postcard"}, 10.856f, d::face_regular, kSerif},
      {"body", 0, {"social", "post"}, 9.2f, d::face_regular, kSans},
      {"body", 0, {"letter", ""}, 10, d::face_regular, kSerif},
      {"social-counts", 0, {"social", "post"}, 7.2f, d::face_bold, kSans},
      {"caption", 3, {"letter", ""}, 8, d::face_italic, kSerif},
      {"quote-right", 0, {"letter", ""}, 9.5f, d::face_italic, kSerif},
      {"Title", 0, {"letter", ""}, 10, d::face_regular, kSerif},
  };
  for (const auto& c : cases) {
    // The block's own slot is passed in as the default. Social quotes and postcards get sans here
    // yet are expected in serif, which shows that the variant overrides the block; "Title" with a
    // capital matches no role and falls back to plain body setting.
    const d::TextSlot block_slot = c.words.layout == "social" ? kSans : kSerif;
    const auto frame = styled_part_frame(c.role, c.level, c.words, block_slot, m);
    EXPECT_NEAR(frame.size_pt, c.size, 1e-4) << c.role << " in " << c.words.layout << "/" << c.words.variant;
    EXPECT_EQ(frame.face, c.face) << c.role;
    EXPECT_EQ(frame.slot, c.slot) << c.role << " in " << c.words.variant;
  }
  // Each level indents by one padding up to two, and the indent comes off the width, so the right
  // edge of the part stays where it was.
  const auto caption = styled_part_frame("caption", 3, {"letter", ""}, kSerif, m);
  EXPECT_FLOAT_EQ(caption.indent, 2 * m.padding) << "levels above 2 indent like 2";
  EXPECT_FLOAT_EQ(caption.width, m.inner_width - 2 * m.padding);
}

TEST(StyledFrame, MessagesAreInsetOnBothSidesAndPrecededByAGap) {
  // s chosen for a padding of 3.5 mm, on a card whose inner width is 100 mm.
  const auto m = styled_block_measures(3.5f / kMm, 107, 200);
  ASSERT_NEAR(m.padding, 3.5f, 1e-4);
  ASSERT_NEAR(m.inner_width, 100, 1e-4);
  const StyledBlockWords talk{"conversation", ""};
  const auto left = styled_part_frame("message", 0, talk, kSerif, m);
  // The near side is inset by 0.7 of the padding, 2.45 mm, and the far side by 12 mm more, 14.45
  // mm. That leaves 100 - 2.45 - 14.45 = 83.1 mm for the text.
  EXPECT_NEAR(left.x_offset, 2.45f, 1e-4);
  EXPECT_NEAR(left.width, 83.1f, 1e-3);
  EXPECT_NEAR(left.space_before, 2.1f, 1e-4);
  const auto right = styled_part_frame("message-right", 0, talk, kSerif, m);
  // The mirror image of the left message: the same two insets change sides, so the width is the
  // same and 2.45 mm remain on the right.
  EXPECT_NEAR(right.x_offset, 14.45f, 1e-4);
  EXPECT_NEAR(right.width, 83.1f, 1e-3);
  EXPECT_NEAR(right.space_before, 2.1f, 1e-4);
  // A right-hand quote is pushed in by 12 mm plus its level's indent of one padding, 15.5 mm in
  // all. It has no inset on the right, so its width is simply what remains of the 100 mm.
  const auto quote = styled_part_frame("quote-right", 1, talk, kSerif, m);
  EXPECT_NEAR(quote.x_offset, 3.5f + 12, 1e-4);
  EXPECT_NEAR(quote.width, 100 - 15.5f, 1e-3);
  EXPECT_EQ(styled_part_frame("meta", 0, talk, kSerif, m).space_before, 0);

  // Two columns only on a wide enough card at a small enough size.
  EXPECT_TRUE(styled_part_frame("columns", 0, talk, kSerif, m).two_columns);
  EXPECT_FLOAT_EQ(styled_part_frame("columns", 0, talk, kSerif, m).width, m.column_width);
  // The card is built backwards from an inner width of 70 mm. Too narrow for two columns, the part
  // falls back to the full inner width instead of a column's.
  const auto narrow = styled_block_measures(10, 70 + 2 * 3.5277778f, 200);
  EXPECT_FALSE(styled_part_frame("columns", 0, talk, kSerif, narrow).two_columns);
  EXPECT_FLOAT_EQ(styled_part_frame("columns", 0, talk, kSerif, narrow).width, narrow.inner_width);
}

// Widths by character count: 0.45 em a character, 1.5875 mm at 10 pt.
const d::CharacterCountMeasurer kCount;
constexpr float kChar = 0.45f * 10 * kMm;

std::vector<std::string> texts(const d::SpanLine& line) {
  std::vector<std::string> out;
  for (const auto& span : line) out.push_back(span.text);
  return out;
}

// The result is nested as hard line, then broken line, then span, which is how the indices below
// read. The width holds 30 / 1.6 = 18.75 characters, so the 30-letter word is cut into pieces of
// 18 and 12.
TEST(StyledFrame, TheFirstPassCutsLongWordsAndPacksWordsToTheWidth) {
  const std::string word(30, 'w');
  const float w = 30 * kChar / 1.6f;
  auto lines = first_pass_lines(kCount, {run_of(word + " end")}, 10, d::face_regular, kSerif, w);
  ASSERT_EQ(lines.size(), 1u);
  // The two pieces still count as one word of 30 characters, so they share a line wider than the
  // width, and "end" has to start the next one although it would fit after the second piece alone.
  // Splitting such a line is left to repack_wide_line.
  ASSERT_EQ(lines[0].size(), 2u) << "the pieces are one word on one line, then the next word";
  ASSERT_EQ(lines[0][0].size(), 2u);
  EXPECT_EQ(lines[0][0][0].text, std::string(18, 'w'));
  // A false space_after marks a join inside a word, where no space is set and packing must not
  // break; the last piece carries the true one that ends the word.
  EXPECT_FALSE(lines[0][0][0].space_after);
  EXPECT_EQ(lines[0][0][1].text, std::string(12, 'w'));
  EXPECT_TRUE(lines[0][0][1].space_after);

  // Accents stay on their letter when a word is cut.
  const std::string accented = "e\u0301e\u0301e\u0301e\u0301";
  auto cut = first_pass_lines(kCount, {run_of(accented)}, 10, d::face_regular, kSerif, 2.5f * kChar);
  // rfind at position 0 is a prefix test. A cut between a letter and its combining accent would
  // make a span begin with the bare accent and fail here.
  for (const auto& span : cut.at(0).at(0)) EXPECT_EQ(span.text.rfind("e\u0301", 0), 0u) << span.text;

  // Two words that fill the width exactly stay together; a little less breaks them.
  EXPECT_EQ(first_pass_lines(kCount, {run_of("ab cd")}, 10, 0, kSerif, 5 * kChar + 0.0005f)[0].size(), 1u);
  // The space counts as a character, so "ab cd" needs five. The case above has 0.0005 mm to spare,
  // this one lacks 0.001 mm.
  EXPECT_EQ(first_pass_lines(kCount, {run_of("ab cd")}, 10, 0, kSerif, 5 * kChar - 0.001f)[0].size(), 2u);
  // No width: every word of a hard line on one line.
  EXPECT_EQ(first_pass_lines(kCount, {run_of("one two three")}, 10, 0, kSerif, 0)[0].size(), 1u);
  // A bold syllable inside a word never breaks from it.
  model::TextRun bold = run_of("Sal");
  bold.bold = true;
  // "Salty" is five characters on a width of four, but neither run has white space at the seam, so
  // both spans stay on the first line and "dog" goes to the second.
  auto joined = first_pass_lines(kCount, {bold, run_of("ty dog")}, 10, 0, kSerif, 4 * kChar);
  ASSERT_EQ(joined[0].size(), 2u);
  EXPECT_EQ(texts(joined[0][0]), (std::vector<std::string>{"Sal", "ty"}));
  // An empty hard line gives no line here.
  auto hard = first_pass_lines(kCount, {run_of("a\n\nb")}, 10, 0, kSerif, 50);
  // The empty middle entry must survive, since it is what lets emit_text_part_rows keep a blank
  // line's height.
  ASSERT_EQ(hard.size(), 3u);
  EXPECT_TRUE(hard[1].empty());
}

TEST(StyledFrame, AnUnbrokenLineWiderThanTheWidthIsDealtOutSpanBySpan) {
  auto span = [](std::string text, bool space_after) {
    d::StyledSpan s;
    s.text = std::move(text);
    s.space_after = space_after;
    return s;
  };
  // Two spans of one word, each narrower than the width but wider together: a line each.
  const float w = 5 * kChar;
  // Together the spans take eight characters on a width of five, and with no space between them
  // the only place to break is the span boundary.
  auto split = d::repack_wide_line(kCount, {span("abcd", false), span("efgh", false)}, kSerif, 10, w);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(texts(split[0]), (std::vector<std::string>{"abcd"}));
  EXPECT_EQ(texts(split[1]), (std::vector<std::string>{"efgh"}));
  // A word break inside the line, a single span, or no width: the line as it is.
  EXPECT_EQ(d::repack_wide_line(kCount, {span("abcd", true), span("efgh", false)}, kSerif, 10, w).size(), 1u);
  // Ten characters on a width of five stay whole: this function breaks between spans and does not
  // cut one.
  EXPECT_EQ(d::repack_wide_line(kCount, {span("abcdefghij", false)}, kSerif, 10, w).size(), 1u);
  EXPECT_EQ(d::repack_wide_line(kCount, {span("abcd", false), span("efgh", false)}, kSerif, 10, 0).size(), 1u);
  // Spans that fit together stay on one line; a span wider than the width stands alone.
  EXPECT_EQ(d::repack_wide_line(kCount, {span("ab", false), span("cd", false)}, kSerif, 10, w).size(), 1u);
  // Seven characters exceed the width of five, so the middle span can share a line neither with
  // "a" before it nor with "i" after it.
  auto wide = d::repack_wide_line(kCount, {span("a", false), span("bcdefgh", false), span("i", false)}, kSerif, 10, w);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(texts(wide[1]), (std::vector<std::string>{"bcdefgh"}));
}

StyledBlockMeasures wide_measures() { return styled_block_measures(10, 150, 200); }

// The default room is far more than a page holds, so a test that does not pass its own is not
// affected by the end of a page.
TextRowSetting plain_setting(float room_left = 1000) {
  TextRowSetting setting;
  setting.room_left = room_left;
  return setting;
}

TEST(StyledFrame, TextPartsGiveOneRowPerLineWithTheirGroupsAndClosingSpace) {
  const auto m = wide_measures();
  const StyledBlockWords letter{"letter", ""};
  // Every call fills a fresh list, so row and group indices in the checks count from 0 for each
  // part.
  auto rows_of = [&](std::string role, std::vector<model::TextRun> runs) {
    StyledRowList out;
    emit_text_part_rows(out, kCount, role, runs, styled_part_frame(role, 0, letter, kSerif, m), m, plain_setting());
    return out;
  };
  // A blank line of the text keeps one line height; the part closes with a small space.
  const auto body = rows_of("body", {run_of("one\n\ntwo")});
  // Three lines, the blank one included, and the closing space row.
  ASSERT_EQ(body.rows.size(), 4u);
  EXPECT_TRUE(body.rows[1].spans.empty());
  EXPECT_FLOAT_EQ(body.rows[1].height, 10 * kMm);
  EXPECT_FLOAT_EQ(body.rows[3].height, 0.35f * m.padding);
  ASSERT_EQ(body.groups.size(), 1u);
  // Groups name rows that must stay together as a half-open range, first included and end
  // excluded, so 1 to 3 holds the blank line and "two" but not the closing space.
  EXPECT_EQ(body.groups[0].first, 1u) << "the last two lines together";
  EXPECT_EQ(body.groups[0].end, 3u);

  // A title keeps with what follows it; a one-line body gets no group.
  const auto title = rows_of("title", {run_of("Dear")});
  ASSERT_EQ(title.groups.size(), 1u);
  EXPECT_EQ(title.groups[0].first, 0u);
  EXPECT_EQ(title.groups[0].end, 2u) << "with the space row after it";
  EXPECT_TRUE(rows_of("body", {run_of("alone")}).groups.empty());

  // A message: the gap before it, its line, kept together, and the larger closing space.
  const auto message = rows_of("message", {run_of("hi")});
  ASSERT_EQ(message.rows.size(), 3u);
  EXPECT_FLOAT_EQ(message.rows[0].height, 0.6f * m.padding);
  EXPECT_FLOAT_EQ(message.rows[2].height, 0.9f * m.padding);
  ASSERT_EQ(message.groups.size(), 1u);
  EXPECT_EQ(message.groups[0].first, 0u);
  // Gap and line belong to the group; the closing space, row 2, stays outside it.
  EXPECT_EQ(message.groups[0].end, 2u);

  // Run sizes raise the line height: 24 pt in a 12 pt part doubles it, 6 pt leaves it, 5 em counts as 3.
  auto height_with = [&](std::optional<float> pt, std::optional<float> em, std::string text = "word") {
    auto run = run_of(text);
    run.size_pt = pt;
    run.size_em = em;
    const auto twelve = styled_block_measures(12, 150, 200);
    StyledRowList out;
    emit_text_part_rows(out, kCount, "body", {run_of("plain "), run},
                        styled_part_frame("body", 0, letter, kSerif, twelve), twelve, plain_setting());
    return out.rows.at(0).height / (12 * kMm);
  };
  EXPECT_FLOAT_EQ(height_with(24, std::nullopt), 2);
  EXPECT_FLOAT_EQ(height_with(6, std::nullopt), 1);
  EXPECT_FLOAT_EQ(height_with(std::nullopt, 5), 3);
  // A large run that sets no word still raises the line.
  EXPECT_FLOAT_EQ(height_with(24, std::nullopt, " "), 2);
  // The empty run yields no span at all, so the height must be taken from the runs of the text and
  // not from the spans that were set.
  EXPECT_FLOAT_EQ(height_with(std::nullopt, 2, ""), 2);
  // Never taller than the page room.
  const auto low = styled_block_measures(10, 150, 8);
  StyledRowList capped;
  emit_text_part_rows(capped, kCount, "title", {run_of("Big")}, styled_part_frame("title", 0, letter, kSerif, low), low,
                      plain_setting());
  EXPECT_FLOAT_EQ(capped.rows[0].height, low.page_room);
}

TEST(StyledFrame, ColumnsFillTheLeftColumnFirstLineAgainstLine) {
  const float line = 10 * kMm;
  // Room for ten lines a column.
  const auto m = styled_block_measures(10, 150, 10.5f * line + 2 * 3.5277778f);
  const StyledBlockWords doc{"document", ""};
  const auto frame = styled_part_frame("columns", 0, doc, kSerif, m);
  ASSERT_TRUE(frame.two_columns);
  StyledRowList out;
  emit_text_part_rows(out, kCount, "columns", {run_of("l1\nl2\nl3\nl4\nl5\nl6\nl7")}, frame, m,
                      plain_setting(m.page_room));
  // Seven lines split into four on the left and three on the right. Each pair is two rows, the
  // left one of height 0 so that the right one starts at the same height and then advances by the
  // line: seven text rows, one space row in place of the missing eighth line, and the closing
  // space.
  ASSERT_EQ(out.rows.size(), 9u);
  const std::vector<std::string> order{"l1", "l5", "l2", "l6", "l3", "l7", "l4"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(out.rows[i].spans.size(), 1u) << i;
    EXPECT_EQ(out.rows[i].spans[0].text, order[i]);
    EXPECT_FLOAT_EQ(out.rows[i].height, i % 2 ? line : 0) << i;
    EXPECT_FLOAT_EQ(out.rows[i].x_offset, i % 2 ? m.column_pitch : 0) << i;
  }
  EXPECT_EQ(out.rows[7].kind, StyledRowKind::space);
  EXPECT_FLOAT_EQ(out.rows[7].height, line);
  ASSERT_EQ(out.groups.size(), 2u);
  EXPECT_EQ(out.groups[0].first, 0u);
  EXPECT_EQ(out.groups[0].end, 8u);
  // The second group holds the last pair, "l4" and the space row beside it.
  EXPECT_EQ(out.groups[1].first, 6u);
  EXPECT_EQ(out.groups[1].end, 8u);

  // With less than three lines left on the page the first chunk is sized to the page room.
  StyledRowList late;
  // Two lines of room would give a chunk of two lines a column, four of the seven. Sized to the
  // page room of ten instead, one chunk takes them all, and the two groups are those of a single
  // chunk as above.
  emit_text_part_rows(late, kCount, "columns", {run_of("l1\nl2\nl3\nl4\nl5\nl6\nl7")}, frame, m,
                      plain_setting(2 * line));
  EXPECT_EQ(late.groups.size(), 2u) << "one chunk for all seven lines";
}

// However small the line height, the room a column has is counted in whole lines of the part:
// one chunk takes all of them, left column first.
TEST(StyledFrame, ColumnsOfAVanishingLineHeightStayOneChunk) {
  const auto m = styled_block_measures(10, 150, 200);
  const auto frame = styled_part_frame("columns", 0, StyledBlockWords{"document", ""}, kSerif, m);
  ASSERT_TRUE(frame.two_columns);
  // Dividing the page room of about 193 mm by these line heights gives counts near 5e31 and 5e13.
  // The first is beyond any 64-bit integer and the second beyond 32 bits, and converting a float
  // to an integer type that cannot hold it is undefined in C++.
  for (const float multiplier : {1e-30f, 1e-12f}) {
    TextRowSetting setting = plain_setting(m.page_room);
    setting.line_height_multiplier = multiplier;
    StyledRowList out;
    emit_text_part_rows(out, kCount, "columns", {run_of("l1\nl2\nl3")}, frame, m, setting);
    // Two lines on the left and one on the right: l1, l3, l2, the space row beside l2, and the
    // closing space.
    ASSERT_EQ(out.rows.size(), 5u) << multiplier;
    EXPECT_EQ(texts(out.rows[0].spans), std::vector<std::string>{"l1"});
    EXPECT_EQ(texts(out.rows[1].spans), std::vector<std::string>{"l3"});
    EXPECT_EQ(texts(out.rows[2].spans), std::vector<std::string>{"l2"});
    EXPECT_EQ(out.rows[3].kind, StyledRowKind::space);
    ASSERT_FALSE(out.groups.empty());
    EXPECT_EQ(out.groups[0].first, 0u);
    EXPECT_EQ(out.groups[0].end, 4u);
  }
}

TEST(StyledFrame, ParallelLanesPairTheirLinesAndCloseWithADivider) {
  const auto m = wide_measures();
  StyledRowList out;
  // Lanes of three and five lines give three pairs, then "4" and "5" alone: eight text rows in
  // five groups, one group for each line of the longer lane.
  layout_parallel_lanes(out, kCount, {run_of("a\nb\nc"), run_of("1\n2\n3\n4\n5")}, kSans, m, plain_setting());
  std::size_t text = 0, dividers = 0;
  for (const auto& row : out.rows) {
    text += row.kind == StyledRowKind::text;
    dividers += row.kind == StyledRowKind::divider;
  }
  EXPECT_EQ(text, 8u);
  EXPECT_EQ(out.groups.size(), 5u);
  EXPECT_EQ(dividers, 1u);
  EXPECT_EQ(out.rows.back().kind, StyledRowKind::divider);
  EXPECT_FLOAT_EQ(out.rows.back().height, 0.8f * m.padding);
  // Rows 0 to 5 are the three pairs, so row 6 is the first without a left partner; it keeps the
  // right column's offset instead of moving over.
  EXPECT_EQ(out.rows[6].spans[0].text, "4") << "the right lane goes on alone";
  EXPECT_FLOAT_EQ(out.rows[6].x_offset, m.column_pitch);

  // One lane: each line beside an empty right column; a blank line of a lane leaves no gap.
  StyledRowList one;
  layout_parallel_lanes(one, kCount, {run_of("x\n\ny")}, kSans, m, plain_setting());
  // Two rows for "x", two for "y" and the divider. The blank line is dropped, unlike in a body
  // part, where it keeps a line's height.
  ASSERT_EQ(one.rows.size(), 5u);
  EXPECT_EQ(one.rows[0].spans[0].text, "x");
  EXPECT_EQ(one.rows[1].kind, StyledRowKind::space);
  // Lanes are set at 0.92 of the block's size, so the space row beside "x" is 3.25 mm high where a
  // body line has 3.53.
  EXPECT_FLOAT_EQ(one.rows[1].height, 0.92f * 10 * kMm);
  EXPECT_EQ(one.rows[2].spans[0].text, "y");
}

// An index past the end throws from at() and fails the test, so a missing item cannot pass as
// "other".
std::string role_at(const std::deque<model::StoryTextPart>& items, std::size_t i) {
  const auto* text = std::get_if<model::StoryTextRunsPart>(&items.at(i).value);
  return text ? text->role : std::holds_alternative<model::StoryBreakPart>(items.at(i).value) ? "divider" : "other";
}

model::StoryTextPart meta(std::vector<std::string> pieces) {
  model::StoryTextRunsPart part;
  part.role = "meta";
  for (auto& piece : pieces) part.runs.push_back(run_of(piece));
  return model::StoryTextPart{part};
}

// The match inserts a divider before the counts line, so four items become five and every item
// from the match on moves up by one: the two-run part goes from index 2 to 3.
TEST(StyledFrame, TheCountsLineIsTheFirstMetaPartThatReadsExactlyAsIt) {
  std::deque<model::StoryTextPart> items{meta({"1,234 likes and counting"}), meta({"1,234 likes "}),
                                         meta({"1,234", " likes"}), meta({"1,234 likes"})};
  mark_social_counts(items, "1,234 likes");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(role_at(items, 0), "meta") << "only begins with the counts";
  EXPECT_EQ(role_at(items, 1), "meta") << "differs in white space";
  EXPECT_EQ(role_at(items, 2), "divider");
  EXPECT_EQ(role_at(items, 3), "social-counts") << "runs joined without separator";
  EXPECT_EQ(role_at(items, 4), "meta") << "only the first match";
  // With empty counts the part "x" does not match, and no divider is added.
  std::deque<model::StoryTextPart> none{meta({"x"})};
  mark_social_counts(none, "");
  EXPECT_EQ(none.size(), 1u);
}

// Lanes keep the order in which they first appear and are taken in pairs, so A and B share one
// part and C stands alone in the next. A's 1950 entry joins its 1901 one although B's entry lies
// between them.
TEST(StyledFrame, AParallelTimelineGroupsItsEntriesByLaneTwoLanesAPart) {
  model::TimelineBlock timeline;
  timeline.title = "Harbour";
  auto entry = [](std::string lane, std::string date, std::string text) {
    model::TimelineEntry e;
    e.lane = std::move(lane);
    e.date = std::move(date);
    e.text = std::move(text);
    return e;
  };
  timeline.entries = {entry("A", "1901", "built"), entry("B", "", "flooded"), entry("A", "1950", ""),
                      entry("C", "2001", "sold")};
  timeline.entries[3].image_asset_id = "quay";
  const auto items = parallel_timeline_items(timeline);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(role_at(items, 0), "title");
  const auto& first = std::get<model::StoryTextRunsPart>(items[1].value);
  EXPECT_EQ(first.role, "parallel");
  ASSERT_EQ(first.runs.size(), 2u);
  // A lane is its name and then its entries, parted by blank lines, with date and text on lines of
  // their own. An empty date or text leaves out its line, so "1950" ends the lane without a
  // trailing break.
  EXPECT_EQ(first.runs[0].text, "A\n\n1901\nbuilt\n\n1950");
  EXPECT_EQ(first.runs[1].text, "B\n\nflooded");
  const auto& second = std::get<model::StoryTextRunsPart>(items[2].value);
  ASSERT_EQ(second.runs.size(), 1u);
  EXPECT_EQ(second.runs[0].text, "C\n\n2001\nsold");
  // The picture of C's entry follows after all the lanes, and the asset's id serves as the
  // figure's id too.
  const auto& picture = std::get<model::StoryFigure>(items[3].value);
  EXPECT_EQ(picture.id, "quay");
  EXPECT_EQ(picture.asset_id, "quay");
}

// Each pair of hex digits is read on its own: "a6" is 10 * 16 + 6 = 166 in either case, and "zz"
// zeroes red while green and blue keep their values. Pairs missing from a short or empty string
// count as zero.
TEST(StyledFrame, PaletteColoursReadTheirPairsAndAnUnreadablePairIsZero) {
  const std::vector<std::tuple<std::string, std::array<int, 3>>> cases{
      {"#a63a2b", {166, 58, 43}}, {"#A63A2B", {166, 58, 43}}, {"#zz3a2b", {0, 58, 43}}, {"#a6", {166, 0, 0}}, {"", {0, 0, 0}}};
  for (const auto& [text, bytes] : cases) {
    const auto colour = parse_palette_colour(text);
    // Channels run from 0 to 1, so they are scaled by 255 to compare with the byte values.
    EXPECT_NEAR(colour.red * 255, bytes[0], 1e-3) << text;
    EXPECT_NEAR(colour.green * 255, bytes[1], 1e-3) << text;
    EXPECT_NEAR(colour.blue * 255, bytes[2], 1e-3) << text;
  }
}

}  // namespace
}  // namespace sorvel::print
