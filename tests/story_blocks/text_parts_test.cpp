// The text parts of styled story blocks, counted in UTF-16 positions, and their plain texts.
#include <gtest/gtest.h>

#include "model/story/story_text.hpp"
#include "src/domain/story_blocks/plain_texts.hpp"

namespace sorvel::domain {
namespace {

// A block that cannot be read fails the test with the reader's error and the JSON, then yields an
// empty node so that the remaining cases still run.
model::ContentNode node(const std::string& text) {
  auto read = json::read_record<model::ContentNode>(text);
  EXPECT_TRUE(read.ok()) << read.error() << " in " << text;
  return read.ok() ? read.value() : model::ContentNode{};
}

// A compact picture of the parts: "role:text" for text parts, "[fig id]", "|" for a break,
// "#n" for answer lines.
std::vector<std::string> sketch(const std::string& block, std::string_view language = "en") {
  // Only the role and the plain text of a part are kept, so a change in bold, links or other run
  // styling does not show in a sketch.
  std::vector<std::string> out;
  // Before C++23 the node made here is destroyed before the loop body runs, so the parts have to
  // own the texts and ids they carry.
  for (const auto& part : model::story_block_text_parts(node(block), language)) {
    if (const auto* t = std::get_if<model::StoryTextRunsPart>(&part.value)) {
      out.push_back(t->role + ":" + model::plain_text_of_runs(t->runs));
    } else if (const auto* f = std::get_if<model::StoryFigure>(&part.value)) {
      out.push_back("[fig " + f->id + "]");
    } else if (std::holds_alternative<model::StoryBreakPart>(part.value)) {
      out.push_back("|");
    } else {
      // The last branch takes whatever is left to be answer lines. A new kind of part needs its
      // own branch above, or std::get throws std::bad_variant_access here.
      out.push_back("#" + std::to_string(std::get<model::StoryAnswerLinesPart>(part.value).count));
    }
  }
  return out;
}

using Lines = std::vector<std::string>;
// A middle dot, U+00B7, with a space on each side. The space after the escape also ends it, so no
// later character is read as a hex digit.
const std::string kDot = " \xC2\xB7 ";

// Covers which parts a block yields and in what order. Text matching is exact: "dossier" puts its
// figure before the body, "Dossier" after it.
TEST(StoryTextParts, PartsByKind) {
  // Empty values differ by field. A blank replyTo and an empty avatarAssetId give no part, but a
  // blank sender and an empty salutation do, and an empty imageAssetId still gives a figure. Empty
  // runs give an empty body in a news article but none in a letter. Prompts are numbered from 1
  // even when empty, and 40 answer lines are cut to 12, while 0 stays a part with count 0.
  const std::pair<std::string, Lines> cases[] = {
      {R"({"kind":"paragraph","id":"p","runs":[{"text":"x"}]})", {}},
      {R"({"kind":"StoryDocument","id":"d","variant":"form","runs":[],"fields":[{"label":"Case","value":"41-B"}]})",
       {"field:Case  41-B", "|"}},
      {R"({"kind":"StoryDocument","id":"d","variant":"dossier","runs":[{"text":"b"}],"figures":[{"id":"f","assetId":"a"}]})",
       {"[fig f]", "body:b"}},
      {R"({"kind":"StoryDocument","id":"d","variant":"Dossier","runs":[{"text":"b"}],"figures":[{"id":"f","assetId":"a"}]})",
       {"body:b", "[fig f]"}},
      {R"({"kind":"StoryDocument","id":"d","variant":"x","runs":[],"prompts":["Why?",""],"answerLines":40})",
       {"prompt:1. Why?", "prompt:2. ", "#12"}},
      {R"({"kind":"StoryDocument","id":"d","variant":"x","runs":[],"answerLines":0})", {"#0"}},
      {R"({"kind":"TextConversation","id":"t","messages":[{"sender":"  ","text":"Hi","replyTo":"  ","avatarAssetId":"","imageAssetId":"","isProtagonist":true}]})",
       {"sender-right:  ", "message-right:Hi", "[fig ]", "|"}},
      {R"({"kind":"TextConversation","id":"t","messages":[{"sender":"Ann","text":"","avatarAssetId":"av","timestamp":"9:00","status":"read","isProtagonist":false}]})",
       {"[fig __avatar:av]", "sender:Ann", "meta:9:00" + kDot + "Read", "|"}},
      {R"({"kind":"Letter","id":"l","letterType":"x","envelope":true,"from":"A","to":"B","salutation":"","runs":[]})",
       {"label:A" + kDot + "B", "label:A" + kDot + "B", "salutation:"}},
      {R"({"kind":"SocialPost","id":"p","runs":[],"comments":[{"id":"c","displayName":"Eve","handle":"eve","pinned":true,"isAuthor":true,"text":"Hi"}]})",
       {"meta:1 comment", "|", "label:Comments", "comment-author:Pinned" + kDot + "Eve eve" + kDot + "Author",
        "comment:Hi"}},
      {R"({"kind":"NewsArticle","id":"n","headline":"H","runs":[]})", {"|", "title:H", "body:"}},
      {R"({"kind":"NewsArticle","id":"n","headline":"H","editionStyle":"broadsheet","runs":[{"text":"x"}]})",
       {"|", "title:H", "columns:x"}},
  };
  for (const auto& [block, expected] : cases) EXPECT_EQ(sketch(block), expected) << block;
}

TEST(StoryTextParts, CommentsPinnedFirstWithinTheirParent) {
  std::vector<model::SocialPostComment> comments(4);
  comments[0].pinned = false;
  comments[1].pinned = true;
  comments[3].pinned = true;
  std::vector<std::size_t> positions{0, 1, 2, 3};
  // Sorts the positions and leaves the comments where they are. Comment 2 keeps its default and
  // ranks with the unpinned 0, and within each group the old order stays: 1, 3, then 0, 2.
  model::order_comments_pinned_first(positions, comments);
  EXPECT_EQ(positions, (std::vector<std::size_t>{1, 3, 0, 2}));
  // A pinned reply goes first among its parent's replies, never to the top level.
  const auto thread = sketch(
      R"({"kind":"SocialPost","id":"p","runs":[],"comments":[{"id":"a","text":"A"},{"id":"b","text":"B","parentId":"a"},)"
      R"({"id":"c","text":"C","parentId":"a","pinned":true},{"id":"d","text":"D","pinned":true}]})");
  // Keeps only the comment texts. The colon in the prefix matters, as it leaves out the
  // "comment-author:" lines.
  Lines comments_only;
  for (const auto& line : thread) {
    if (line.rfind("comment:", 0) == 0) comments_only.push_back(line);
  }
  // D is pinned and goes before A at the top level. A's replies follow A, with the pinned C before
  // B.
  EXPECT_EQ(comments_only, (Lines{"comment:D", "comment:A", "comment:C", "comment:B"}));
}

TEST(StoryTextParts, MessageStatusInTheBookLanguage) {
  // Sender and text are empty so that the status line comes first in the sketch, where front()
  // picks it up. The lambda returns a copy, which outlives the temporary list.
  auto meta = [](std::string_view language, const std::string& status) {
    return sketch(R"({"kind":"TextConversation","id":"t","messages":[{"sender":"","text":"","status":")" +
                      status + R"(","isProtagonist":false}]})",
                  language)
        .front();
  };
  // A region after "_" or "-" does not stop the language from being found. A language that is not
  // known, such as "xx", falls back to English, and a status without a translation, such as
  // "typing", is shown as it came.
  EXPECT_EQ(meta("no_NO", "read"), "meta:Lest");
  EXPECT_EQ(meta("fr-CA", "delivered"), "meta:Distribu\xC3\xA9");
  EXPECT_EQ(meta("xx", "read"), "meta:Read");
  EXPECT_EQ(meta("English", "sent"), "meta:Sent");
  EXPECT_EQ(meta("en", "typing"), "meta:typing");
}

TEST(StoryTextParts, RedactionCountsUtf16Units) {
  model::TextRun first;
  first.text = "ab";
  first.href = "https://example.org";
  model::TextRun second = first;
  second.text = "cde";
  second.footnote_ref = "n1";
  second.index_ref = "i1";
  second.bold = true;
  // Positions run on across the runs: "ab" takes 0 and 1, "cde" takes 2 to 4. The end is
  // exclusive, so {2, 4} blacks out "c" and "d" and leaves "e", and the first run must come back
  // unchanged.
  const auto out = model::redact_story_runs({first, second}, {{2, 4}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], first);
  // The "e" stands in its own literal because it is a hex digit and would otherwise be taken into
  // the escape before it.
  EXPECT_EQ(out[1].text,
            "\xE2\x96\x88\xE2\x96\x88"
            "e");
  // A run that is touched at all loses its link and references, even though part of its text is
  // still readable; its styling stays.
  EXPECT_FALSE(out[1].href || out[1].footnote_ref || out[1].index_ref);
  EXPECT_EQ(out[1].bold, true);
  // A range that covers one of the two units of an emoji blacks out the whole emoji.
  model::TextRun emoji;
  emoji.text =
      "a\xF0\x9F\x98\x80"
      "b";
  // "a" is at 0, the emoji at 1 and 2, "b" at 3. The range hits only the second unit, and the
  // emoji becomes one block, not one for each unit.
  EXPECT_EQ(model::redact_story_runs({emoji}, {{2, 3}})[0].text,
            "a\xE2\x96\x88"
            "b");
  EXPECT_EQ(model::redact_story_runs({emoji}, {{3, 4}})[0].text, "a\xF0\x9F\x98\x80\xE2\x96\x88");
}

TEST(StoryPlainTexts, TextPartsAndMatchTexts) {
  EXPECT_EQ(
      collect_story_block_text_parts(
          node(
              R"({"kind":"StoryDocument","id":"d","variant":"x","runs":[{"text":"b"}],"fields":[{"label":"L","value":"V"}],"figures":[{"id":"f","assetId":"a"},{"id":"g","assetId":"a","caption":"C","annotation":"N"}]})"),
          "en"),
      (Lines{"L  V", "b", "C", "N"}));
  // The match texts differ from the parts above: the body comes first and is already redacted,
  // fields give their value without the label, and prompts have no number.
  EXPECT_EQ(
      story_block_match_texts(node(
          R"({"kind":"StoryDocument","id":"d","variant":"x","runs":[{"text":"secret"}],"redactedRanges":[{"start":0,"end":3}],"fields":[{"label":"L","value":"V"}],"entries":[{"id":"e","text":"E"}],"prompts":["P"]})")),
      (Lines{"\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88"
             "ret",
             "V", "E", "P"}));
  // The sender is left out, and the quoted reply comes before the message itself.
  EXPECT_EQ(
      story_block_match_texts(node(
          R"({"kind":"TextConversation","id":"t","messages":[{"sender":"A","text":"x","replyTo":"y","isProtagonist":false}]})")),
      (Lines{"y", "x"}));
  EXPECT_EQ(
      story_block_match_texts(node(
          R"({"kind":"SocialPost","id":"p","runs":[{"text":"r"}],"showComments":false,"comments":[{"id":"c","text":"t"}]})")),
      (Lines{"r"}));
  // An empty body still takes its place as an empty string ahead of the thread texts.
  EXPECT_EQ(
      story_block_match_texts(node(
          R"({"kind":"Letter","id":"l","letterType":"x","runs":[],"thread":[{"id":"t","text":"old"}]})")),
      (Lines{"", "old"}));
  // Kinds without match texts give no value at all, which is not the same as an empty list.
  EXPECT_FALSE(story_block_match_texts(node(R"({"kind":"paragraph","id":"p","runs":[]})")).has_value());
  EXPECT_FALSE(
      story_block_match_texts(node(R"({"kind":"Table","id":"t","headers":[],"rows":[]})")).has_value());
}

}  // namespace
}  // namespace sorvel::domain
