/*
 * Feeds JSON texts to the story block field checks and compares the yes or no answer. The helpers
 * build long strings and lists, so limits can be tested on both sides of their edge. Tables of
 * cases cover the rules common to blocks and those tied to a `kind`, and separate tests take
 * redacted ranges, comment threads and size limits. A case runs through `check`, which parses the
 * text first and hands the value on.
 */
#include "src/domain/story_blocks/field_checks.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

// A text that does not parse is recorded as a test failure as well as returning false. Without
// that, a typing mistake in a case expected to be false would pass unnoticed.
bool check(const std::string& text) {
  const auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() && check_story_block_fields(value.value());
}

// The result holds n copies of the unit, so its length in bytes or UTF-16 units is n times that of
// the unit, not n.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// Builds a JSON array from n copies of one element, which must already be valid JSON, quotes
// included. The comma goes before each element but the first, so 2 gives [a,a] and 0 gives [].
std::string list_of(std::string_view element, std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    out += element;
  }
  return out + "]";
}

constexpr const char* kEmoji = "\xF0\x9F\x98\x80";  // two UTF-16 units

TEST(StoryBlockFieldChecks, RulesForEveryBlock) {
  const std::pair<std::string, bool> cases[] = {
      {R"({})", true},
      {R"({"kind":"Song","title":null})", true},  // kinds outside the table: only the common rules
      {R"({"presentation":{}})", true},
      {R"({"presentation":null})", false},
      {R"({"presentation":{"typeface":"Serif"}})", false},
      {R"({"presentation":{"ink":"red"}})", false},
      {R"({"presentation":{"ink":"#AbCdEf","collection":"archive","other":1}})", true},
      {R"({"identityId":""})", false},
      {R"({"identityId":")" + repeat("a", 256) + R"("})", true},
      {R"({"identityId":")" + repeat("a", 257) + R"("})", false},
      {R"({"identityId":")" + repeat(kEmoji, 200) + R"("})", false},
      {R"({"identityId":"a\tb"})", false},
      {R"({"identityId":"a\nb"})", false},
      {R"({"identityId":"a\u007fb"})", false},
      {R"({"figures":[{"id":"f","assetId":"a"},{"id":"g","assetId":"a","caption":"c"}]})", true},
      {R"({"figures":[{"id":"f","assetId":"a"},{"id":"f","assetId":"b","caption":"other"}]})", false},
      {R"({"figures":[{"id":"f"}]})", false},
      {R"({"figures":[{"id":"f","assetId":""}]})", false},
  };
  // The message is cut to 120 bytes because some cases are hundreds of characters long.
  for (const auto& [text, expected] : cases) EXPECT_EQ(check(text), expected) << text.substr(0, 120);
}

TEST(StoryBlockFieldChecks, RulesByKind) {
  // Which keys are required or limited depends on the kind. An empty signatureAssetId passes where
  // an empty identityId fails, and a null title fails for a Timeline though it passes for a Song.
  // Thread items and transcript entries need distinct ids, while timeline entries may repeat a
  // date. answerLines takes 12 and also 12.0, being the same whole number, but not 13, -1 or 2.5.
  // Words such as the layout and variant are case-sensitive.
  const std::pair<std::string, bool> cases[] = {
      {R"({"kind":"Letter","signatureAssetId":"","envelope":true,"attachments":["a"]})", true},
      {R"({"kind":"Letter","envelope":null})", false},
      {R"({"kind":"Letter","thread":[{"id":"t","text":"x"},{"id":"t","text":"y"}]})", false},
      {R"({"kind":"Letter","thread":[{"id":"t"}]})", false},
      {R"({"kind":"Timeline"})", false},
      {R"({"kind":"Timeline","entries":[]})", true},
      {R"({"kind":"Timeline","entries":[{"date":"1"},{"date":"1"}],"layout":"parallel"})", true},
      {R"({"kind":"Timeline","entries":[1]})", false},
      {R"({"kind":"Timeline","entries":[],"title":null})", false},
      {R"({"kind":"Timeline","entries":[],"layout":"Parallel"})", false},
      {R"({"kind":"DiaryEntry","paperStyle":"grid","annotations":["a"]})", true},
      {R"({"kind":"WrittenNote","paperStyle":"dotted"})", false},
      {R"({"kind":"NewsArticle","imageAssetId":"","editionStyle":"tabloid"})", true},
      {R"({"kind":"NewsArticle","editionStyle":"gazette"})", false},
      {R"({"kind":"StoryDocument"})", false},
      {R"({"kind":"StoryDocument","variant":"dossier","answerLines":12})", true},
      {R"({"kind":"StoryDocument","variant":"dossier","answerLines":12.0})", true},
      {R"({"kind":"StoryDocument","variant":"dossier","answerLines":13})", false},
      {R"({"kind":"StoryDocument","variant":"dossier","answerLines":-1})", false},
      {R"({"kind":"StoryDocument","variant":"dossier","answerLines":2.5})", false},
      {R"({"kind":"StoryDocument","variant":"Dossier"})", false},
      {R"({"kind":"StoryDocument","variant":"callout","calloutType":"idea","fields":[{"label":"a","value":"b"}]})",
       true},
      {R"({"kind":"StoryDocument","variant":"callout","fields":[{"label":"a"}]})", false},
      {R"({"kind":"StoryDocument","variant":"transcript","entries":[{"id":"e","text":"t"},{"id":"e","text":"u"}]})",
       false},
      {R"({"kind":"TextConversation"})", false},
      {R"({"kind":"TextConversation","messages":[{"status":"read","avatarAssetId":""}]})", true},
      {R"({"kind":"TextConversation","messages":[{"status":"seen"}]})", false},
      {R"({"kind":"TextConversation","messages":[{"identityId":""}]})", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(check(text), expected) << text;
}

TEST(StoryBlockFieldChecks, RedactedRangesStayWithinTheRunsText) {
  // The two runs hold 5 units each, so the limit for a range is their sum, 10.
  const std::string head =
      R"({"kind":"StoryDocument","variant":"dossier","runs":[{"text":"abcde"},{"text":"fghij"}],)";
  // `end` is exclusive, so 10 is the last value allowed, and a range may cross from one run into
  // the next.
  EXPECT_TRUE(check(head + R"("redactedRanges":[{"start":0,"end":10}]})"));
  EXPECT_FALSE(check(head + R"("redactedRanges":[{"start":3,"end":11}]})"));
  // Empty, overlapping and unsorted ranges are accepted. Code that uses the ranges cannot count on
  // finding them in order.
  EXPECT_TRUE(
      check(head + R"("redactedRanges":[{"start":5,"end":5},{"start":1,"end":4},{"start":0,"end":2}]})"));
  // The start may equal the end but not pass it.
  EXPECT_FALSE(check(head + R"("redactedRanges":[{"start":4,"end":3}]})"));
  EXPECT_FALSE(check(head + R"("redactedRanges":[{"start":4}]})"));
  // Lengths in UTF-16 units: one emoji is two.
  EXPECT_TRUE(check(R"({"kind":"StoryDocument","variant":"gallery","runs":[{"text":")" + std::string(kEmoji) +
                    R"("},{"text":5}],"redactedRanges":[{"start":0,"end":2}]})"));
}

TEST(StoryBlockFieldChecks, SocialPostCommentThreads) {
  // Wraps a bare list of comments in a SocialPost, so the cases below need to spell out only the
  // comments.
  auto post = [](const std::string& comments) {
    return R"({"kind":"SocialPost","comments":)" + comments + "}";
  };
  // A reply may stand before or after the comment it answers. The parent must exist in the same
  // list, and following parents must come to an end, so a self-reply and a ring of three both
  // fail. likeCount goes up to 9007199254740991, which is 2^53 - 1, the top of the range where a
  // double holds every whole number exactly. Negative zero counts as zero.
  const std::pair<std::string, bool> cases[] = {
      {R"([{"id":"a","text":"x"},{"id":"b","text":"y","parentId":"a"},{"id":"c","text":"z","parentId":"b"}])",
       true},
      {R"([{"id":"c","text":"z","parentId":"b"},{"id":"b","text":"y","parentId":"a"},{"id":"a","text":"x"}])",
       true},
      {R"([{"id":"a","text":"x","parentId":"a"}])", false},
      {R"([{"id":"a","text":"x","parentId":"b"},{"id":"b","text":"y","parentId":"c"},{"id":"c","text":"z","parentId":"a"}])",
       false},
      {R"([{"id":"a","text":"x","parentId":"elsewhere"}])", false},
      {R"([{"id":"a","text":"x"},{"id":"a","text":"y"}])", false},
      {R"([{"id":"a"}])", false},
      {R"([{"id":"a","text":"x","likeCount":9007199254740991}])", true},
      {R"([{"id":"a","text":"x","likeCount":9007199254740992}])", false},
      {R"([{"id":"a","text":"x","likeCount":-0.0}])", true},
      {R"([{"id":"a","text":"x","pinned":"yes"}])", false},
  };
  for (const auto& [comments, expected] : cases) EXPECT_EQ(check(post(comments)), expected) << comments;
}

TEST(StoryBlockFieldChecks, LongReplyChainsAreWalkedWithoutRecursion) {
  // 10000 comments, each answering the next one, the root last.
  std::string comments = "[";
  for (int i = 0; i < 10000; ++i) {
    if (i) comments += ',';
    comments += R"({"id":"c)" + std::to_string(i) + R"(","text":"t")";
    // The last comment, c9999, gets no parentId and so becomes the root. From c0 the walk takes
    // 9999 steps to reach it, which a recursive walk would turn into as many nested calls.
    if (i + 1 < 10000) comments += R"(,"parentId":"c)" + std::to_string(i + 1) + "\"";
    comments += '}';
  }
  EXPECT_TRUE(check(R"({"kind":"SocialPost","comments":)" + comments + "]}"));
  // Closing the chain into a ring fails.
  const std::string ring = comments.substr(0, comments.size() - 1) + R"(,"parentId":"c0"})";
  EXPECT_FALSE(check(R"({"kind":"SocialPost","comments":)" + ring + "]}"));
}

// Both limits are inclusive: 20000 units of text and 10000 list elements pass, and one more of
// either fails.
TEST(StoryBlockFieldChecks, TextAndListLimitsHoldForTheNamedKeysOnly) {
  const std::string at_limit = repeat("a", 20000);
  const std::string over = repeat("a", 20001);
  EXPECT_TRUE(check(R"({"kind":"Letter","cc":")" + at_limit + R"("})"));
  EXPECT_FALSE(check(R"({"kind":"Letter","cc":")" + over + R"("})"));
  EXPECT_TRUE(check(R"({"kind":"Letter","attachments":)" + list_of(R"("a")", 10000) + "}"));
  EXPECT_FALSE(check(R"({"kind":"Letter","attachments":)" + list_of(R"("a")", 10001) + "}"));
  // Keys no rule names are not looked at: a long paragraph or poem is no fault of its block.
  EXPECT_TRUE(check(R"({"kind":"paragraph","id":"p","runs":[{"text":")" + over + R"("}]})"));
  // 10001 emoji make 20002 units, which would be over the limit if `code` were one of the checked
  // keys.
  EXPECT_TRUE(check(R"({"kind":"CodeBlock","id":"c","code":")" + repeat(kEmoji, 10001) + R"("})"));
  EXPECT_TRUE(check(R"({"kind":"Verse","id":"v","lines":)" + list_of(R"("a")", 10001) + "}"));
  EXPECT_TRUE(check(R"({"kind":"Table","id":"t","rows":[)" + list_of(R"("a")", 10001) + "]}"));
  // Here the long string is the key itself, and its length breaks no rule either.
  EXPECT_TRUE(check(R"({")" + over + R"(":1})"));
}

// A value that is not an object has no keys to break a rule: whatever reads it next decides.
TEST(StoryBlockFieldChecks, ValuesThatAreNotObjectsHaveNoKeysToCheck) {
  // The second text is an array of strings that look like a key and its value, and it must not be
  // taken for a block of that kind.
  for (const char* text : {"[]", R"(["kind","paragraph"])", R"("text")", "5", "null", "true"}) {
    EXPECT_TRUE(check(text)) << text;
  }
}

}  // namespace
}  // namespace sorvel::domain
