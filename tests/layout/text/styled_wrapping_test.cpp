/*
 * Checks three ways of breaking text into lines: paragraphs wrapped to a measure or a character
 * count, plain text wrapped to a byte limit, and post text that also cuts words too wide for the
 * line and gives line heights. The fixed measurer gives each character the same width, so the
 * breaks can be counted by hand. Expected lines are compared as joined span texts, with post_texts
 * bringing post lines into the form that texts takes.
 */
#include "src/domain/layout/breaking/styled_wrapping.hpp"

#include <gtest/gtest.h>

#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

using testing::FixedMeasurer;
using testing::texts;

model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}
model::TextRun bold(std::string text) {
  model::TextRun r = run(std::move(text));
  r.bold = true;
  return r;
}

// The default measure of 100 is wider than the short texts here, so a test that leaves it out sees
// no breaks from width.
StyledParagraph paragraph(std::vector<model::TextRun> runs, float measure = 100) {
  StyledParagraph p;
  p.runs = std::move(runs);
  p.measure = measure;
  return p;
}

std::vector<std::string> post_texts(const std::vector<PostTextLine>& lines) {
  std::vector<SpanLine> spans;
  for (const auto& line : lines) spans.push_back(line.spans);
  return texts(spans);
}

TEST(TextWithBreaks, HardBreaksGiveEmptyLinesAndThePrefixStaysFirst) {
  FixedMeasurer measurer;
  StyledParagraph p = paragraph({run("a\n\nb")});
  p.prefix = "1. ";
  auto lines = layout_text_with_breaks(measurer, p);
  ASSERT_TRUE(lines.styled);
  // The second line break gives an empty line of its own, and the prefix is not repeated on the
  // later lines.
  EXPECT_EQ(texts(lines.lines), (std::vector<std::string>{"1. a", "", "b"}));

  // Seven characters against a measure of 4 break at the blank. The styled flag tells which list
  // to read: plain here, lines above.
  auto plain = layout_text_with_breaks(measurer, paragraph({run("one "), run("two")}, 4));
  EXPECT_FALSE(plain.styled);
  EXPECT_EQ(plain.plain, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(layout_text_with_breaks(measurer, paragraph({bold("one")})).styled);
}

TEST(StyledWrapping, CharacterCountWithoutABodyFontAndEdgeMeasures) {
  FixedMeasurer unloaded(1, false);
  // The measure of 100 would hold all 11 characters. Without a loaded font the limit of 7 decides
  // instead, and "aaa bbb" fills it exactly.
  StyledParagraph p = paragraph({bold("aaa bbb ccc")}, 100);
  p.character_limit = 7;
  EXPECT_EQ(texts(wrap_styled_paragraph(unloaded, p)), (std::vector<std::string>{"aaa bbb", "ccc"}));

  FixedMeasurer measurer;
  EXPECT_TRUE(wrap_styled_paragraph(measurer, paragraph({bold("   ")})).empty());
  // A measure of 0 turns wrapping off instead of putting each word on its own line.
  EXPECT_EQ(wrap_styled_paragraph(measurer, paragraph({bold("aaa bbb ccc")}, 0)).size(), 1u);
  EXPECT_EQ(texts(wrap_styled_paragraph(measurer, paragraph({bold("aaa bbb ccc")}, 7))),
            (std::vector<std::string>{"aaa bbb", "ccc"}));
}

// Lengths are UTF-8 bytes: "éé é" is 7 bytes, over a limit of 5, though only 4 characters.
TEST(ByteLimitWrap, WordsJoinWhileTheLineStaysWithinTheBytes) {
  using Lines = std::vector<std::string>;
  // A limit of 0 returns the text as it is, outer blanks included, though an empty text still
  // gives no line. Otherwise Unicode blanks separate words too and come back as a plain space. A
  // word longer than the limit is kept whole, as "verylongword" is with 12 bytes against 4.
  const struct {
    std::string text;
    std::uint64_t limit;
    Lines lines;
  } cases[] = {
      {"", 10, {}},
      {" \t\u3000 ", 10, {}},
      {"", 0, {}},
      {"  two  words ", 0, {"  two  words "}},
      {"aa bb cc", 5, {"aa bb", "cc"}},
      {"a\u00a0b\u2003c", 3, {"a b", "c"}},
      {"\u00e9\u00e9 \u00e9", 5, {"\u00e9\u00e9", "\u00e9"}},
      {"\u00e9\u00e9 \u00e9", 7, {"\u00e9\u00e9 \u00e9"}},
      {"a verylongword b", 4, {"a", "verylongword", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_text_to_byte_limit(c.text, c.limit), c.lines) << c.text << " / " << c.limit;
}

TEST(PostText, WideWordsCutBetweenClustersAndEachOnItsOwnLine) {
  FixedMeasurer measurer(2);  // every cluster 2 mm
  PostTextRequest request;
  request.text_width = 25;
  // High enough not to cap the line heights in this test.
  request.max_line_height = 100;
  std::vector<PostTextLine> lines;
  layout_post_text(measurer, request, {run("ab " + std::string(30, 'x') + " cd")}, lines);
  // 60 mm in 25 mm: pieces of 12, 12 and 6 clusters, each on its own line; "cd" starts the next.
  EXPECT_EQ(post_texts(lines), (std::vector<std::string>{"ab", std::string(12, 'x'), std::string(12, 'x'),
                                                         std::string(6, 'x'), "cd"}));

  // A span exactly as wide as the measure stays whole; "e" + a combining accent is one cluster.
  std::vector<PostTextLine> exact;
  request.text_width = 8;
  layout_post_text(measurer, request, {run("abcd e\u0301e\u0301e\u0301e\u0301e\u0301")}, exact);
  EXPECT_EQ(post_texts(exact)[0], "abcd");
  // The accent is measured as a character too, so a cluster takes 4 mm and two fill the 8 mm.
  EXPECT_EQ(post_texts(exact)[1], "e\u0301e\u0301");  // two clusters of two characters
}

TEST(PostText, OneWordInTwoStylesSplitsOnlyWhenTogetherTooWide) {
  FixedMeasurer measurer;
  PostTextRequest request;
  request.text_width = 6;
  request.max_line_height = 100;
  std::vector<PostTextLine> fits, split;
  // 3 + 3 characters fill the 6 mm exactly, so the change of style inside the word gives no break.
  layout_post_text(measurer, request, {bold("abc"), run("def")}, fits);
  EXPECT_EQ(post_texts(fits), (std::vector<std::string>{"abcdef"}));
  // 4 + 3 make 7 mm. The break falls where the style changes, not after the sixth letter.
  layout_post_text(measurer, request, {bold("abcd"), run("efg")}, split);
  EXPECT_EQ(post_texts(split), (std::vector<std::string>{"abcd", "efg"}));
}

TEST(PostText, EmptyTextAndHardLinesAndLineHeights) {
  FixedMeasurer measurer;
  PostTextRequest request;
  request.text_width = 50;
  request.font_size = 12;
  request.line_height_multiplier = 1.5f;
  request.max_line_height = 100;
  const float natural = 1.5f * 12 * mm_per_point;

  std::vector<PostTextLine> empty;
  layout_post_text(measurer, request, {}, empty);
  // Empty input still gives one line of normal height, so an empty post takes up space.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].spans.empty());
  EXPECT_FLOAT_EQ(empty[0].line_height, natural);

  // The first break ends the line of "a" and the second leaves an empty line before "b".
  model::TextRun big = run("\n\nb");
  big.size_pt = 24;
  std::vector<PostTextLine> lines;
  layout_post_text(measurer, request, {run("a"), big}, lines);
  EXPECT_EQ(post_texts(lines), (std::vector<std::string>{"a", "", "b"}));
  // The break that ends this line belongs to the 24 pt run, yet it does not raise the line's
  // height.
  EXPECT_FLOAT_EQ(lines[0].line_height, natural);
  EXPECT_FLOAT_EQ(lines[2].line_height, 2 * natural);  // m = 24 / 12

  request.max_line_height = 5;
  std::vector<PostTextLine> capped;
  layout_post_text(measurer, request, {big}, capped);
  // Uncapped, the line of "b" would be 1.5 times 24 pt, about 12.7 mm; the limit of 5 mm holds it
  // down.
  EXPECT_FLOAT_EQ(capped.back().line_height, 5);
}

}  // namespace
}  // namespace sorvel::domain
