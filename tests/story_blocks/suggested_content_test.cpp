// The content checks of a suggested paragraph: one table per check, then the paragraph check.
#include "src/domain/story_blocks/suggested_content.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

// A text that does not parse is reported with EXPECT, so the test goes on and the check sees a
// default json::Value. A misspelt row that expects false therefore still fails here, even if the
// check refuses the default value.
json::Value parsed(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : json::Value();
}

// Repeats the bytes of `s`, so the count of UTF-16 units grows by the units of `s`: 128 times
// kEmoji is 512 bytes but 256 units.
std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kEmoji = "\xf0\x9f\x98\x80";  // U+1F600: two UTF-16 code units

// The limit is 256 counted in UTF-16 units, not bytes or characters: 128 emoji make 256 units and
// pass, 129 make 258 and fail. An empty text, a tab and a newline are refused, while the byte 0x7f
// and accented letters are let through.
TEST(SuggestedContent, IdentifierText) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The 0x7f row is split into two literals because a hex escape takes every hex digit after it:
  // written as one, the "b" would become part of the escape.
  const Case cases[] = {
      {"", false},
      {std::string(256, 'a'), true},
      {std::string(257, 'a'), false},
      {repeat(kEmoji, 128), true},
      {repeat(kEmoji, 129), false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\x7f"
       "b",
       true},
      {"\xc3\xa9t\xc3\xa9", true},
  };
  // The message gives the length in bytes, so the row of 129 emoji shows up as 516, not as 258.
  for (const Case& c : cases) EXPECT_EQ(is_valid_identifier_text(c.text), c.valid) << c.text.size();
}

// Each row: the check, the JSON given to it, the answer.
struct Case {
  const char* what;
  // A plain function pointer, so a check that takes more than the JSON value needs a wrapper with
  // this signature, as redacted_in_five has.
  bool (*check)(const json::Value&);
  // A std::string rather than a literal, because the length rows join their JSON from pieces at
  // run time.
  std::string input;
  bool passes;
};

// Uses EXPECT, so one wrong row does not hide those after it. Each row is parsed anew, and its
// label and input are printed only when the answer differs.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.check(parsed(c.input)), c.passes) << c.what << ": " << c.input;
}

// Fixes the text length at 5, so the range rows can use start and end from 0 to 5, with 5 itself
// still allowed.
bool redacted_in_five(const json::Value& ranges) { return check_redacted_ranges(5, ranges); }

// Rules that hold across the checks: a key that may be absent may still not be null, a key the
// check does not know is ignored, and one bad element refuses the whole array. Whole numbers must
// be written as such, so 1.0 and 2.0 are refused for a range start and a rotation, although sizeEm
// takes both 2 and 1.2.
TEST(SuggestedContent, EachCheck) {
  // Ranges need 0 <= start <= end <= length, but may overlap and come in any order. Comment ids
  // must be unique and not empty, and a comment text may hold 20,000 UTF-16 units: 10,000 emoji
  // fit exactly. In the heading rows a run without text adds nothing, so "Chapter ", the bold run
  // and "One" join to "Chapter One". Without runs this check does not look at the heading's text,
  // which is why 5 passes there.
  run({
      {"runs: empty", check_text_runs, "[]", true},
      {"runs: not an array", check_text_runs, "{}", false},
      {"runs: all keys of their kind", check_text_runs,
       R"([{"text":"a","bold":true,"italic":false,"underline":true,"strikethrough":true,"smallCaps":true,
           "superscript":true,"subscript":true,"code":true,"worldLinkSuppressed":false,"href":"h",
           "footnoteRef":"f","endnoteRef":"e","internalLinkTarget":"i","worldRef":"w","citationRef":"c",
           "indexRef":"x","color":"#000","sizeEm":1.2}])",
       true},
      {"runs: without text", check_text_runs, R"([{"bold":true}])", false},
      {"runs: text null", check_text_runs, R"([{"text":null}])", false},
      {"runs: bold as text", check_text_runs, R"([{"text":"a","bold":"yes"}])", false},
      {"runs: href null", check_text_runs, R"([{"text":"a","href":null}])", false},
      {"runs: sizeEm as text", check_text_runs, R"([{"text":"a","sizeEm":"1"}])", false},
      {"runs: sizeEm integer", check_text_runs, R"([{"text":"a","sizeEm":2}])", true},
      {"runs: an extra key", check_text_runs, R"([{"text":"a","proStyle":5}])", true},
      {"runs: the second run bad", check_text_runs, R"([{"text":"a"},{"text":1}])", false},

      {"optional runs: none", check_optional_runs, R"({"kind":"paragraph"})", true},
      {"optional runs: bad", check_optional_runs, R"({"runs":[{}]})", false},

      {"items: runs each", check_list_items, R"([{"runs":[]},{"runs":[{"text":"b"}]}])", true},
      {"items: one without runs", check_list_items, R"([{"runs":[]},{}])", false},

      {"messages: complete", check_conversation_messages,
       R"([{"sender":"A","text":"hi","isProtagonist":true}])", true},
      {"messages: without isProtagonist", check_conversation_messages, R"([{"sender":"A","text":"hi"}])",
       false},
      {"messages: sender a number", check_conversation_messages,
       R"([{"sender":1,"text":"hi","isProtagonist":false}])", false},

      {"ranges: start = end = length", redacted_in_five, R"([{"start":5,"end":5}])", true},
      {"ranges: overlapping, out of order", redacted_in_five, R"([{"start":2,"end":4},{"start":0,"end":3}])",
       true},
      {"ranges: end past the length", redacted_in_five, R"([{"start":0,"end":6}])", false},
      {"ranges: start after end", redacted_in_five, R"([{"start":3,"end":2}])", false},
      {"ranges: start 1.0", redacted_in_five, R"([{"start":1.0,"end":2}])", false},
      {"ranges: start negative", redacted_in_five, R"([{"start":-1,"end":2}])", false},
      {"ranges: end missing", redacted_in_five, R"([{"start":1}])", false},

      {"comments: none", check_social_comments, R"({})", true},
      {"comments: empty", check_social_comments, R"({"comments":[]})", true},
      {"comments: not an array", check_social_comments, R"({"comments":{}})", false},
      {"comments: complete", check_social_comments,
       R"({"comments":[{"id":"c1","text":"t","displayName":"D","handle":"@h","timestamp":"now"},
                       {"id":"c2","text":""}]})",
       true},
      {"comments: same id twice", check_social_comments,
       R"({"comments":[{"id":"c","text":"a"},{"id":"c","text":"b"}]})", false},
      {"comments: empty id", check_social_comments, R"({"comments":[{"id":"","text":"a"}]})", false},
      {"comments: without text", check_social_comments, R"({"comments":[{"id":"c"}]})", false},
      {"comments: handle null", check_social_comments,
       R"({"comments":[{"id":"c","text":"a","handle":null}]})", false},
      {"comments: text of 20,000 units", check_social_comments,
       R"({"comments":[{"id":"c","text":")" + repeat(kEmoji, 10000) + R"("}]})", true},
      {"comments: text of 20,001 units", check_social_comments,
       R"({"comments":[{"id":"c","text":")" + std::string(20001, 'a') + R"("}]})", false},
      {"comments: display name of 20,001 units", check_social_comments,
       R"({"comments":[{"id":"c","text":"a","displayName":")" + std::string(20001, 'a') + R"("}]})", false},

      {"image: absent", check_image_asset_id, R"({})", true},
      {"image: empty", check_image_asset_id, R"({"imageAssetId":""})", true},
      {"image: an id", check_image_asset_id, R"({"imageAssetId":"img-1"})", true},
      {"image: a number", check_image_asset_id, R"({"imageAssetId":3})", false},
      {"image: a tab", check_image_asset_id, R"({"imageAssetId":"a\tb"})", false},

      {"heading: runs join to the text", check_heading_runs_text,
       R"({"text":"Chapter One","runs":[{"text":"Chapter "},{"bold":true},{"text":"One"}]})", true},
      {"heading: runs differ", check_heading_runs_text, R"({"text":"Chapter","runs":[{"text":"Chap"}]})",
       false},
      {"heading: no runs, any text", check_heading_runs_text, R"({"text":5})", true},
      {"heading: runs, text not a string", check_heading_runs_text, R"({"runs":[]})", false},

      {"rotation: absent", check_rotation, R"({})", true},
      {"rotation: 3", check_rotation, R"({"rotation":3})", true},
      {"rotation: 4", check_rotation, R"({"rotation":4})", false},
      {"rotation: -1", check_rotation, R"({"rotation":-1})", false},
      {"rotation: 2.5", check_rotation, R"({"rotation":2.5})", false},
      {"rotation: 2.0", check_rotation, R"({"rotation":2.0})", false},
      {"rotation: null", check_rotation, R"({"rotation":null})", false},
  });
}

// The limit on the number of comments is tested from both sides with the same string, so the two
// inputs differ by a single comment.
TEST(SuggestedContent, TenThousandCommentsPassAndOneMoreFails) {
  std::string comments;
  // The ids run from c0 to c9999, all different, so the rule against repeated ids cannot be what
  // decides the result. The comma goes before each comment but the first, which leaves no trailing
  // comma to break the JSON.
  for (int i = 0; i < 10000; ++i)
    comments += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) + R"(","text":"t"})";
  EXPECT_TRUE(check_social_comments(parsed(R"({"comments":[)" + comments + "]}")));
  // The id "x" cannot clash with a "c" and a number, so only the count of 10,001 can cause the
  // refusal.
  EXPECT_FALSE(check_social_comments(parsed(R"({"comments":[)" + comments + R"(,{"id":"x","text":"t"}]})")));
}

// The kind picks the checks, and its spelling matters: "Footnote" must have content, while
// "footnote" passes without it. Sizes, flags, captions and alignment are checked on a plain
// paragraph too.
TEST(SuggestedContent, ParagraphsByKind) {
  const std::string bad = kInvalidSuggestedParagraph;
  struct Row {
    const char* what;
    std::string paragraph;
    bool passes;
  };
  // A new row that should fail ought to break one rule only, since the answer does not tell which
  // rule refused it. In the redaction rows "ab" and an emoji make 2 + 2 = 4 units, so an end of 4
  // passes, while "ab" alone refuses an end of 3. "justify" is a value of alignment but not of
  // textAlign. The larger likeCount is 2^53, one more than the greatest integer a double holds
  // without ambiguity. Footnote content is an array of runs, Endnote content a text that must
  // equal its joined runs.
  const Row rows[] = {
      {"a paragraph with runs", R"({"kind":"paragraph","runs":[{"text":"a"}]})", true},
      {"a paragraph with a bad run", R"({"kind":"paragraph","runs":[{"text":"a","italic":1}]})", false},
      {"a map turned 3", R"({"kind":"Map","rotation":3})", true},
      {"a map turned 4", R"({"kind":"Map","rotation":4})", false},
      {"a list", R"({"kind":"List","items":[{"runs":[]}]})", true},
      {"a list without items", R"({"kind":"List"})", false},
      {"a heading of level 2", R"({"kind":"heading","level":2,"text":"T","runs":[{"text":"T"}]})", true},
      {"a heading of level 4", R"({"kind":"heading","level":4,"text":"T"})", false},
      {"a heading without level", R"({"kind":"heading","text":"T"})", false},
      {"a heading whose runs differ", R"({"kind":"heading","level":1,"text":"T","runs":[{"text":"U"}]})",
       false},
      {"a footnote", R"({"kind":"Footnote","content":[{"text":"n"}]})", true},
      {"a footnote without content", R"({"kind":"Footnote"})", false},
      {"a redaction within the text",
       R"({"kind":"Redacted","runs":[{"text":"ab"},{"text":")" + kEmoji +
           R"("}],"redactedRanges":[{"start":0,"end":4}]})",
       true},
      {"a redaction past the text",
       R"({"kind":"Redacted","runs":[{"text":"ab"}],"redactedRanges":[{"start":0,"end":3}]})", false},
      {"a redaction without ranges", R"({"kind":"Redacted","runs":[]})", false},
      {"a social post", R"({"kind":"SocialPost","imageAssetId":"","comments":[],"runs":[]})", true},
      {"a social post without runs", R"({"kind":"SocialPost"})", false},
      {"a social post with a bad image id", R"({"kind":"SocialPost","imageAssetId":1,"runs":[]})", false},
      {"a story document", R"({"kind":"StoryDocument","runs":[]})", true},
      {"a story document without runs", R"({"kind":"StoryDocument"})", false},
      {"a conversation", R"({"kind":"TextConversation","messages":[]})", true},
      {"a conversation with messages as text", R"({"kind":"TextConversation","messages":"m"})", false},
      {"a kind with no checks of its own", R"({"kind":"footnote"})", true},
      {"a heading of level 2.0", R"({"kind":"heading","level":2.0,"text":"T"})", false},
      {"a size given as text", R"({"kind":"paragraph","spaceBeforeEm":"1"})", false},
      {"a flag given as null", R"({"kind":"paragraph","compact":null})", false},
      {"a caption given as a number", R"({"kind":"paragraph","caption":3})", false},
      {"justified text", R"({"kind":"paragraph","alignment":"justify"})", true},
      {"text aligned to justify", R"({"kind":"paragraph","textAlign":"justify"})", false},
      {"a spread map", R"({"kind":"Map","layout":"spread","fit":"custom","beginOn":"recto","rotation":3})", true},
      {"a map of an unknown layout", R"({"kind":"Map","layout":"double"})", false},
      {"an inline portrait", R"({"kind":"image","placementHint":"inline","displayStyle":"portrait"})", true},
      {"an image wrapped to the middle", R"({"kind":"image","wrap":"middle"})", false},
      {"an endnote whose content is its runs",
       R"({"kind":"Endnote","placement":"chapter_end","content":"ab","runs":[{"text":"a"},{"text":"b"}]})", true},
      {"an endnote whose content differs", R"({"kind":"Endnote","content":"a","runs":[{"text":"b"}]})", false},
      {"a postcard with counts", R"({"kind":"SocialPost","variant":"postcard","likeCount":9007199254740991,"runs":[]})",
       true},
      {"a post counted past the safe integers", R"({"kind":"SocialPost","likeCount":9007199254740992,"runs":[]})", false},
      {"a post with a numeric handle", R"({"kind":"SocialPost","handle":1,"runs":[]})", false},
      {"a framed conversation", R"({"kind":"TextConversation","edge":"framed","bubbleFill":"clear","messages":[]})",
       true},
      {"a conversation in an unknown style", R"({"kind":"TextConversation","style":"round","messages":[]})", false},
  };
  for (const Row& r : rows) {
    auto checked = check_suggested_paragraph_content(parsed(r.paragraph));
    // Success is turned into an empty string so that one comparison covers both outcomes. A
    // refused row must give exactly the shared message, so a different error text fails the test
    // as well.
    EXPECT_EQ(checked ? std::string() : checked.error(), r.passes ? "" : bad) << r.what;
  }
}

}  // namespace
}  // namespace sorvel::domain
