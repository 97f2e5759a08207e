// The readers of `kind`-tagged records and of the blocks buffered inside them: outline sections,
// chapters, content nodes, social posts, timelines, map pages, the small blocks and the objects
// placed on print pages. Each case names the path it reads by: JSON text (messages carry their
// position), a parsed value, or buffered content (a block inside a section read from a value).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "json/variant_bodies.hpp"
#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "tests/support/read_error.hpp"

namespace sorvel::model {
// The reader of one scene plan from a chapter's buffered content, beside the plan's table.
Result<ScenePlan> read_scene_plan(json::Value&& content);
}  // namespace sorvel::model

namespace sorvel::model {
namespace {

using test_support::read_error;

using test_support::value_error;

// A section (its content buffered) read from a parsed value.
std::string section_error(std::string_view text) { return value_error<Section>(text); }

// One node buffered inside a chapter, read from a parsed value.
std::string node_error(std::string_view node) {
  // The node text is pasted in unchanged, with an id, a title and a node list around it that
  // already satisfy the chapter, so a message that comes back is about the node. Because it is
  // pasted, one input may hold several nodes separated by commas, as the row with a paragraph
  // followed by an unknown `Aside` does.
  return value_error<Section>(R"({"kind":"chapter","id":"c","title":"T","nodes":[)" + std::string(node) +
                              "]}");
}

// A chapter section of the given members, read from a parsed value.
std::string chapter_error(std::string_view members) {
  // The tag and its comma are already written here, so `members` must hold at least one member and
  // must not begin with a comma. The `nodes` key is left to the caller, which lets a row leave it
  // out or give it a wrong type.
  return value_error<Section>(R"({"kind":"chapter",)" + std::string(members) + "}");
}

// A positional chapter of the given values after its tag, read from a parsed value.
std::string chapter_list(std::string_view values) {
  // The tag takes the first place of the array but is not counted afterwards: with three values
  // behind it the reader reports length 3, not 4.
  return value_error<Section>(R"(["chapter",)" + std::string(values) + "]");
}

// Joins `n` nulls with commas and puts none at either end, so callers write the commas around the
// result themselves. `nulls(3)` gives `null,null,null` and `nulls(0)` gives an empty string. It
// fills the positions of an array form that a row has no interest in.
std::string nulls(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ",null" : "null";
  return out;
}

// One row of a table. `read` is a plain function pointer, so an instance such as
// `read_error<Section>` and a local helper such as `node_error` can stand side by side in one
// table. `input` and `error` own their text because many rows put them together from pieces.
struct Case {
  const char* name;
  std::string (*read)(std::string_view);
  std::string input;
  // The whole message is compared, including the position where the row reads from text.
  std::string error;  // "" reads
};

// Uses EXPECT, so a failing row does not stop the rows after it. A failure is reported at the line
// inside this helper, not at the row, which is why the row's name and input are added to the
// message.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.name << "\n  input: " << c.input;
}

// The order matters as well as the words, because a number used as a tag counts along this list
// from 0: 1 is `chapter` and 4 is `Volume`, so 7 is refused with `0 <= i < 5`. A new variant
// changes both this text and that upper bound.
const char* const kSectionWords = "`front_matter`, `chapter`, `back_matter`, `Part`, `Volume`";

// A bad or repeated tag is reported where it stands in the text. In
// `{"kind":"chapter","kind":"chapter"}` the second key ends at column 24, and the reader stops
// there without looking at its value. In the row for `front-matter`, column 22 is the closing
// quote of the word. Rows that read a parsed value expect the same wording with no position, so
// the two endings tell the paths apart.
TEST(SectionReader, FindsTheTagAnywhereAndNamesItsVariants) {
  run({
      {"tag last", read_error<Section>, R"({"id":"p1","title":"One","kind":"Part"})", ""},
      {"positional part", read_error<Section>, R"(["Part","p1","One",null,null,2])", ""},
      {"positional part of 3", section_error, R"(["Part","p1","One"])",
       "invalid length 3, expected struct Part with 5 elements"},
      {"tag in other case", section_error, R"({"kind":"Chapter","id":"c1"})",
       std::string("unknown variant `Chapter`, expected one of ") + kSectionWords},
      {"hyphenated tag", read_error<Section>, R"({"kind":"front-matter"})",
       std::string("unknown variant `front-matter`, expected one of ") + kSectionWords +
           " at line 1 column 22"},
      {"tag twice", read_error<Section>, R"({"kind":"chapter","kind":"chapter"})",
       "duplicate field `kind` at line 1 column 24"},
      {"empty object", section_error, "{}", "missing field `kind`"},
      {"empty array", section_error, "[]", "missing field `kind`"},
      {"empty object in text", read_error<Section>, "{}", "missing field `kind` at line 1 column 2"},
      {"a number", section_error, "5", "invalid type: integer `5`, expected internally tagged enum Section"},
      {"null", section_error, "null", "invalid type: null, expected internally tagged enum Section"},
      {"a string in text", read_error<Section>, R"("Part")",
       "invalid type: string \"Part\", expected internally tagged enum Section at line 1 column 6"},
      {"tag by number at the top, text", read_error<Section>, R"({"kind":1,"id":"c","title":"T","nodes":[]})",
       "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {"tag by number at the top, value", section_error, R"({"kind":1,"id":"c","title":"T","nodes":[]})",
       "invalid type: integer `1`, expected variant identifier"},
      {"tag by number inside a volume", section_error,
       R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":1,"id":"c","title":"T","nodes":[]}]})",
       ""},
      {"tag number past the variants inside a volume", section_error,
       R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":7,"id":"c"}]})",
       "invalid value: integer `7`, expected variant index 0 <= i < 5"},
      {"volume with nothing but its tag", section_error, R"({"kind":"Volume"})", "missing field `id`"},
  });
}

// Missing fields are reported in the order `id`, `title`, `nodes`, whichever others are absent.
// Null is accepted for `subtitle` but refused for `labels`, although `labels` may be left out
// altogether. A key that was null still counts as seen, so `numbered` given as null and then as
// true is a duplicate. Its column, 82, is the closing brace of the chapter: the members are
// gathered first and read afterwards, so their errors carry the end of the object.
TEST(ChapterReader, KeysDefaultsAndValueRules) {
  // In the rows of positional chapters the number in a "too short" message is the first missing
  // position that has no default, counted from 0, and not the number of values given. Five values
  // therefore report length 6: position 5 can be filled in, position 6 cannot. The full form is 3
  // nulls, the id, the title, 25 nulls and two lists, 32 in total, and one value more is refused
  // with a different wording.
  run({
      {"three keys", chapter_error, R"("id":"c","title":"T","nodes":[])", ""},
      {"neither id nor title", chapter_error, R"("nodes":[])", "missing field `id`"},
      {"no title", chapter_error, R"("id":"c","nodes":[])", "missing field `title`"},
      {"no nodes", chapter_error, R"("id":"c","title":"T")", "missing field `nodes`"},
      {"null subtitle", chapter_error, R"("id":"c","title":"T","subtitle":null,"nodes":[])", ""},
      {"null labels", chapter_error, R"("id":"c","title":"T","labels":null,"nodes":[])",
       "invalid type: null, expected a sequence"},
      {"null nodes", chapter_error, R"("id":"c","title":"T","nodes":null)",
       "invalid type: null, expected a sequence"},
      {"null title", chapter_error, R"("id":"c","title":null,"nodes":[])",
       "invalid type: null, expected a string"},
      {"flag null then true", read_error<Section>,
       R"({"kind":"chapter","id":"c","title":"T","numbered":null,"numbered":true,"nodes":[]})",
       "duplicate field `numbered` at line 1 column 82"},
      {"title in other case is skipped", chapter_error, R"("id":"c","Title":"T","nodes":[])",
       "missing field `title`"},
      {"number with a fraction", chapter_error, R"("id":"c","title":"T","chapterNumber":7.0,"nodes":[])",
       "invalid type: floating point `7.0`, expected u32"},
      {"number below zero", chapter_error, R"("id":"c","title":"T","chapterNumber":-1,"nodes":[])",
       "invalid value: integer `-1`, expected u32"},
      {"opacity as text", chapter_error, R"("id":"c","title":"T","openerBackgroundOpacity":"0.5","nodes":[])",
       "invalid type: string \"0.5\", expected f32"},
      {"flag as text", chapter_error, R"("id":"c","title":"T","numbered":"yes","nodes":[])",
       "invalid type: string \"yes\", expected a boolean"},
      {"scene plans as a list", chapter_error, R"("id":"c","title":"T","scenePlans":[],"nodes":[])",
       "invalid type: sequence, expected a map"},
      {"overrides hold any value", chapter_error,
       R"("id":"c","title":"T","chapterDesignOverrides":{"style":[1,{"b":1,"a":2}],"chapter":"x"},"nodes":[])",
       ""},
      {"32 values", chapter_list, nulls(3) + R"(,"c","T",)" + nulls(25) + ",[],[]", ""},
      {"3 values", chapter_list, nulls(3), "invalid length 3, expected struct Chapter with 32 elements"},
      {"5 values", chapter_list, nulls(3) + R"(,"c","T")",
       "invalid length 6, expected struct Chapter with 32 elements"},
      {"33 values", chapter_list, nulls(3) + R"(,"c","T",)" + nulls(25) + ",[],[],null",
       "invalid length 33, expected 32 elements in sequence"},
  });
  // Read as a chapter and not as a section, the value is not searched for a tag, so the message
  // names the struct where a section would name the tagged enum.
  EXPECT_EQ(value_error<Chapter>("12"), "invalid type: integer `12`, expected struct Chapter");
}

TEST(ChapterReader, HoldsWhatItReads) {
  // The text of `members` goes directly before `"nodes"`, so it must be empty or end with a comma,
  // as in `"chapterNumber":7,`.
  auto chapter = [](std::string_view members) {
    auto v =
        json::parse(R"({"kind":"chapter","id":"c","title":"T",)" + std::string(members) + R"("nodes":[]})");
    auto r = json::read_value<Section>(*v);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    // A refused chapter has already been recorded as a failure one line above. Returning an empty
    // one keeps `std::get` away from a result that holds an error and lets the remaining checks
    // run.
    return r ? std::get<Chapter>(*r) : Chapter{};
  };
  const Chapter bare = chapter("");
  EXPECT_TRUE(bare.labels.empty());
  // Optional fields that were left out must come back without a value, not with false or 0, so
  // that an absent setting stays distinct from one given as false.
  EXPECT_FALSE(bare.subtitle || bare.numbered || bare.scene_plans || bare.chapter_number);
  EXPECT_EQ(chapter(R"("chapterNumber":7,)").chapter_number, 7u);
  // 4294967295 is 2^32 - 1, the largest number a u32 holds, so this checks that the upper end of
  // the range is kept exactly.
  EXPECT_EQ(chapter(R"("chapterNumber":4294967295,)").chapter_number, 4294967295u);
  EXPECT_EQ(chapter(R"("headerImageWidthPct":50,)").header_image_width_pct, 50.0f);
  // Past the 32-bit range the width is refused: kept as an infinity it would be saved as null.
  EXPECT_EQ(
      json::read_value<Section>(
          *json::parse(R"({"kind":"chapter","id":"c","title":"T","headerImageWidthPct":1e39,"nodes":[]})"))
          .error(),
      "number out of range");
  // A layout is kept as plain text and is not compared with a list of known words, unlike the
  // `kind` tag, where an unknown word is refused.
  EXPECT_EQ(chapter(R"("layout":"no-one-knows-this",)").layout, "no-one-knows-this");
  // A repeated key of the scene plans keeps the later plan, on both paths.
  const char* repeated =
      R"({"kind":"chapter","id":"c","title":"T","scenePlans":{"a":{"title":"x"},"a":{"title":"y"}},"nodes":[]})";
  // `scenePlans` is a map whose keys are data, so a second `a` replaces the first. That differs
  // from the fields of a record, where a repeated key read from text is an error. The two plans
  // have the titles `x` and `y`, which shows the one that was kept.
  auto from_text = json::read_text<Section>(repeated);
  // ASSERT is needed here because the next line dereferences the result. An EXPECT would carry on
  // into a result that holds only an error.
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(std::get<Chapter>(*from_text).scene_plans->at("a").title, "y");
  auto from_value = json::read_value<Section>(*json::parse(repeated));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(std::get<Chapter>(*from_value).scene_plans->at("a").title, "y");
}

// A chapter read on its own from a parsed value, as the page design reads it back after laying a
// design's values over it.
TEST(ChapterReader, FromAParsedValueAlone) {
  // The three required members without braces, so that a row can add one more member behind them
  // and close the object itself.
  const std::string base = R"("id":"c","title":"T","nodes":[])";
  // The same shapes are refused here in other words than inside a section. Four values for a
  // placement give "expected fewer elements in array", where the buffered reader says "expected 3
  // elements in sequence". Arrays that are too short keep the shared wording and the rule of the
  // first position without a default: 18 values report length 21, and 31 values report 31 because
  // the last position must be given.
  run({
      {"section tag ignored", value_error<Chapter>, "{" + base + R"(,"kind":"chapter"})", ""},
      {"placement of one key", value_error<Chapter>,
       "{" + base + R"(,"openerBackgroundPlacement":{"scalePct":120}})", ""},
      {"placement of two values", value_error<Chapter>,
       "{" + base + R"(,"openerBackgroundPlacement":[10,20]})", ""},
      {"placement of four values", value_error<Chapter>,
       "{" + base + R"(,"openerBackgroundPlacement":[1,2,3,4]})",
       "invalid length 4, expected fewer elements in array"},
      {"overrides of three values", value_error<Chapter>,
       "{" + base + R"(,"chapterDesignOverrides":[1,2,3]})",
       "invalid length 3, expected fewer elements in array"},
      {"scene plan of eight values", value_error<Chapter>,
       "{" + base + R"(,"scenePlans":{"s":[)" + nulls(8) + "]}}",
       "invalid length 8, expected fewer elements in array"},
      {"number of 3.0", value_error<Chapter>, "{" + base + R"(,"chapterNumber":3.0})",
       "invalid type: floating point `3.0`, expected u32"},
      {"no id and no nodes", value_error<Chapter>, R"({"title":"T"})", "missing field `id`"},
      {"31 values", value_error<Chapter>, "[" + nulls(3) + R"(,"c","T",)" + nulls(25) + ",[]]",
       "invalid length 31, expected struct Chapter with 32 elements"},
      {"18 values", value_error<Chapter>, "[" + nulls(3) + R"(,"c","T",)" + nulls(13) + "]",
       "invalid length 21, expected struct Chapter with 32 elements"},
      {"33 values", value_error<Chapter>, "[" + nulls(3) + R"(,"c","T",)" + nulls(25) + ",[],[],null]",
       "invalid length 33, expected fewer elements in array"},
  });
  // Each member probes a value that is easily confused with an absent one: a flag that is false, a
  // map with no entries, an object holding a null, and a null override.
  auto chapter = json::read_value<Chapter>(*json::parse(
      R"({"id":"c","title":"T","nodes":[],"numbered":false,"scenePlans":{},"chapterDesignOverrides":{"style":{"a":null},"chapter":null}})"));
  ASSERT_TRUE(chapter) << chapter.error();
  // The comparison is with the value false. A plain EXPECT_FALSE would test whether the optional
  // holds something, and would fail here because it does.
  EXPECT_EQ(chapter->numbered, false);
  EXPECT_TRUE(chapter->scene_plans && chapter->scene_plans->empty());
  // The style is kept as free JSON, so the null inside it survives as an entry. The null given for
  // `chapter` beside it leaves that override without a value.
  EXPECT_EQ(json::write_compact(*chapter->chapter_design_overrides->style), R"({"a":null})");
  EXPECT_FALSE(chapter->chapter_design_overrides->chapter);
  // What the writer leaves out reads back to the same chapter.
  auto reread = read_chapter_from_value(write_chapter(*chapter));
  ASSERT_TRUE(reread) << reread.error();
  // Comparing whole chapters makes the round trip cover the empty and the false values above too:
  // if the writer dropped `numbered` for being false, or `scenePlans` for being empty, the reread
  // chapter would differ.
  EXPECT_TRUE(*reread == *chapter);
}

// As with the sections, a place in this list is the number a buffered node may use as its kind,
// counted from 0: `paragraph` is 3, `block_quote` is 6 and `NewsArticle`, the last, is 30.
// Inserting a kind anywhere but at the end shifts the numbers behind it, and the rows that use 3
// and 31 would have to follow.
const char* const kNodeWords =
    "`Playlist`, `ListeningCue`, `StoryDocument`, `paragraph`, `heading`, `scene_break`, "
    "`block_quote`, `image`, `Map`, `Verse`, `TextConversation`, `WrittenNote`, `SocialPost`, `List`, "
    "`Table`, `Footnote`, `Endnote`, `Epigraph`, `Letter`, `DiaryEntry`, `Flashback`, "
    "`DreamSequence`, `Excerpt`, `Song`, `Sign`, `Timeline`, `Redacted`, `CodeBlock`, `StatBlock`, "
    "`Recipe`, `NewsArticle`";

// The path decides whether a number may stand for the kind. `{"kind":3,...}` is refused when the
// node is read directly from text or from a parsed value, but reads as a paragraph once it is
// buffered inside a chapter. There the limit is the length of the list of kinds: 31 is one past
// the last index, 30. The words are case-sensitive on these paths, so `Image` is unknown while
// `image` is a kind.
TEST(ContentNodeReader, ByKindOnEveryPath) {
  run({
      {"tag last", read_error<ContentNode>, R"({"id":"p","runs":[],"kind":"paragraph"})", ""},
      {"unknown word", value_error<ContentNode>, R"({"kind":"Image","id":"i","assetId":"a"})",
       std::string("unknown variant `Image`, expected one of ") + kNodeWords},
      {"tag twice", read_error<ContentNode>, R"({"kind":"paragraph","kind":"paragraph"})",
       "duplicate field `kind` at line 1 column 26"},
      {"empty object", value_error<ContentNode>, "{}", "missing field `kind`"},
      {"empty array", value_error<ContentNode>, "[]", "missing field `kind`"},
      {"bare word", value_error<ContentNode>, R"("paragraph")",
       "invalid type: string \"paragraph\", expected internally tagged enum ContentNode"},
      {"null", value_error<ContentNode>, "null",
       "invalid type: null, expected internally tagged enum ContentNode"},
      {"number tag from a value", value_error<ContentNode>, R"({"kind":3,"id":"p","runs":[]})",
       "invalid type: integer `3`, expected variant identifier"},
      {"number tag from text", read_error<ContentNode>, R"({"kind":3,"id":"p","runs":[]})",
       "invalid type: integer `3`, expected variant identifier at line 1 column 9"},
      {"number tag buffered", node_error, R"({"kind":3,"id":"p","runs":[]})", ""},
      {"number tag buffered past the kinds", node_error, R"({"kind":31,"id":"p","runs":[]})",
       "invalid value: integer `31`, expected variant index 0 <= i < 31"},
      {"positional paragraph", value_error<ContentNode>,
       R"(["paragraph",null,null,"p",[],null,null,null,null])", ""},
      {"short positional quote", node_error, R"(["block_quote","q"])",
       "invalid length 1, expected struct BlockQuote with 3 elements"},
      {"one unknown node fails the chapter", node_error,
       R"({"kind":"paragraph","id":"p","runs":[]},{"kind":"Aside","id":"x"})",
       std::string("unknown variant `Aside`, expected one of ") + kNodeWords},
  });
}

// A buffered node: its entries in the order of the text, a repeated key kept.
json::Value buffered(std::vector<json::Member> members) {
  json::Object o;
  // The members are put straight into the raw list so that two entries with the same key stay side
  // by side. The duplicate checks further down depend on it: they need an object in which the
  // repeated key has not been merged.
  o.raw_members() = std::move(members);
  return json::Value(std::move(o));
}

// Reads a node without a chapter around it and returns an empty string on success, like the other
// helpers. The node is taken by value and moved on, since the reader takes over what it is given.
std::string buffered_error(json::Value node) {
  auto r = read_content_node_buffered(std::move(node));
  return r ? std::string() : r.error();
}

TEST(ContentNodeReader, BufferedNodeByWordOrIndex) {
  // The tag comes last and is a number, so the reader must search the members for it, turn 3 into
  // `paragraph`, and then read the `id` and `runs` that stood before it.
  auto node = read_content_node_buffered(buffered(
      {{"id", json::Value("p")}, {"runs", json::Array{}}, {"kind", json::Value(3)}}));
  ASSERT_TRUE(node) << node.error();
  ASSERT_TRUE(std::holds_alternative<Paragraph>(*node));
  EXPECT_EQ(std::get<Paragraph>(*node).id, "p");

  // 31 equals the number of kinds, which makes it the first index that is refused.
  EXPECT_EQ(buffered_error(buffered({{"kind", json::Value(31)}, {"id", json::Value("p")}})),
            "invalid value: integer `31`, expected variant index 0 <= i < 31");
  EXPECT_EQ(buffered_error(buffered({{"kind", json::Value("paragraph")}, {"kind", json::Value("paragraph")}})),
            "duplicate field `kind`");
  EXPECT_EQ(buffered_error(buffered({})), "missing field `kind`");
  // An array carries its tag in first place, so an empty one has no tag and gets the same message
  // as an empty object.
  EXPECT_EQ(buffered_error(json::Value(json::Array{})), "missing field `kind`");
  EXPECT_EQ(buffered_error(json::Value(nullptr)), "invalid type: null, expected internally tagged enum ContentNode");
  // After the word `block_quote` three values remain, which is the full length of that struct: the
  // id, a null and an empty list.
  auto positional = read_content_node_buffered(json::Value(json::Array{
      json::Value("block_quote"), json::Value("q"), json::Value(nullptr), json::Value(json::Array{})}));
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_TRUE(std::holds_alternative<BlockQuote>(*positional));
}

// The record readers of the kinds take the rest of the node, with the buffered rules.
TEST(ContentNodeReader, RecordReadersOfTheKinds) {
  // No `kind` is given here, because these readers take what is left after the tag was removed.
  // The order of the members does not matter either: `runs` stands before `id`.
  auto paragraph = read_paragraph(buffered({{"runs", json::Array{}}, {"id", json::Value("p")}}));
  ASSERT_TRUE(paragraph) << paragraph.error();
  EXPECT_EQ(paragraph->id, "p");
  auto quote = read_block_quote(json::Value(json::Array{json::Value("q")}));
  ASSERT_FALSE(quote);
  EXPECT_EQ(quote.error(), "invalid length 1, expected struct BlockQuote with 3 elements");
  // Both ids would be acceptable strings by themselves. The refusal comes from the repeated key,
  // which the buffered rules do not settle in favour of the later entry.
  auto image = read_image_node(buffered({{"id", json::Value("i")}, {"id", json::Value("j")}}));
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error(), "duplicate field `id`");
}

// Values are checked as their keys are met and missing fields only at the end, so a count of -1 is
// reported ahead of an absent `id`. A repeated key in text is reported at the closing brace, as
// for chapters: column 37 is the end of `{"kind":"SocialPost","id":"a","id":5}`. An empty `id` is
// accepted; only its absence or a null is refused.
TEST(SocialPostReader, KeysCountsAndPositions) {
  // Counts have rules of their own. Whole numbers written with a fraction, such as 12.0 and -0.0,
  // are taken, although a chapter's number refuses 7.0. The upper limit is 9007199254740991, or
  // 2^53 - 1; one more is refused. A null counts as no value, while text, negative numbers and
  // real fractions share a single message. In the array form the id sits at position 4, so two
  // values and four values both report length 4, and five are enough.
  run({
      {"id alone", node_error, R"({"kind":"SocialPost","id":""})", ""},
      {"no id", node_error, R"({"kind":"SocialPost","handle":"h","runs":[]})", "missing field `id`"},
      {"bad count before the missing id", node_error, R"({"kind":"SocialPost","likeCount":-1})",
       "Social counts must be nonnegative safe integers"},
      {"id twice, then a number", read_error<ContentNode>, R"({"kind":"SocialPost","id":"a","id":5})",
       "duplicate field `id` at line 1 column 37"},
      {"handle null then text", read_error<ContentNode>,
       R"({"kind":"SocialPost","id":"a","handle":null,"handle":"h"})",
       "duplicate field `handle` at line 1 column 57"},
      {"unknown key of any value", node_error, R"({"kind":"SocialPost","id":"a","Likes":{"x":[1,null]}})",
       ""},
      {"count with zero fraction", node_error, R"({"kind":"SocialPost","id":"a","likeCount":12.0})", ""},
      {"count of minus zero", node_error, R"({"kind":"SocialPost","id":"a","likeCount":-0.0})", ""},
      {"largest safe count", node_error, R"({"kind":"SocialPost","id":"a","commentCount":9007199254740991})",
       ""},
      {"count past 2^53", node_error, R"({"kind":"SocialPost","id":"a","likeCount":9007199254740992})",
       "Social counts must be nonnegative safe integers"},
      {"count with a fraction", node_error, R"({"kind":"SocialPost","id":"a","commentCount":1.5})",
       "Social counts must be nonnegative safe integers"},
      {"count as text", node_error, R"({"kind":"SocialPost","id":"a","likeCount":"12"})",
       "Social counts must be nonnegative safe integers"},
      {"null count", node_error, R"({"kind":"SocialPost","id":"a","likeCount":null})", ""},
      {"space as text", node_error, R"({"kind":"SocialPost","id":"a","spaceBeforeEm":"1"})",
       "invalid type: string \"1\", expected f32"},
      {"null comments", node_error, R"({"kind":"SocialPost","id":"a","comments":null})",
       "invalid type: null, expected a sequence"},
      {"null figures", node_error, R"({"kind":"SocialPost","id":"a","figures":null})",
       "invalid type: null, expected a sequence"},
      {"flag as text", node_error, R"({"kind":"SocialPost","id":"a","showComments":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"array of 4", node_error, R"(["SocialPost",null,[],null,null])",
       "invalid length 4, expected struct SocialPostBlock with 20 elements"},
      {"array of 2", node_error, R"(["SocialPost",null,[]])",
       "invalid length 4, expected struct SocialPostBlock with 20 elements"},
      {"array of 5", node_error, R"(["SocialPost",null,[],null,null,"a"])", ""},
      {"array of 21", node_error,
       R"(["SocialPost",null,[],null,null,"a",)" + nulls(11) + ",[],[],null,null,null]",
       "invalid length 21, expected 20 elements in sequence"},
      {"null id by position", node_error, R"(["SocialPost",null,[],null,null,null])",
       "invalid type: null, expected a string"},
  });
}

// An empty list of entries is accepted, but the key must be there, whereas a social post may leave
// out its comments. By position the id is at 4 and the entries at 5: three values report length 4,
// the first place that cannot be filled in, and five values report 5. Inside an entry the date is
// at 5 and the text at 6, and when both are missing the date is named.
TEST(TimelineReader, EntriesAreRequired) {
  run({
      {"id and no entries", node_error, R"({"kind":"Timeline","id":"t","entries":[]})", ""},
      {"entries missing", node_error, R"({"kind":"Timeline","id":"t"})", "missing field `entries`"},
      {"neither", node_error, R"({"kind":"Timeline"})", "missing field `id`"},
      {"null entries", node_error, R"({"kind":"Timeline","id":"t","entries":null})",
       "invalid type: null, expected a sequence"},
      {"null title", node_error, R"({"kind":"Timeline","id":"t","title":null,"entries":[]})", ""},
      {"layout twice", read_error<ContentNode>, R"({"kind":"Timeline","layout":"a","layout":"b"})",
       "duplicate field `layout` at line 1 column 45"},
      {"array of 3", node_error, R"(["Timeline",null,null,null])",
       "invalid length 4, expected struct TimelineBlock with 6 elements"},
      {"array of 5", node_error, R"(["Timeline",null,null,null,null,"t"])",
       "invalid length 5, expected struct TimelineBlock with 6 elements"},
      {"array of 7", node_error, R"(["Timeline",null,null,null,null,"t",[],null])",
       "invalid length 7, expected 6 elements in sequence"},
      {"entry without text", node_error, R"({"kind":"Timeline","id":"t","entries":[{"date":"d"}]})",
       "missing field `text`"},
      {"entry without date or text", node_error, R"({"kind":"Timeline","id":"t","entries":[{}]})",
       "missing field `date`"},
      {"entry of 6 values", node_error,
       R"({"kind":"Timeline","id":"t","entries":[[null,null,null,null,null,"d"]]})",
       "invalid length 6, expected struct TimelineEntry with 7 elements"},
  });
}

// The entries of read_section: JSON text (with positions), a parsed value left intact and one
// handed over; a number names a variant only inside a volume's buffered sections.
TEST(SectionReader, ReadSectionFromTextAndValues) {
  const std::string_view part = R"({"id":"p1","title":"One","kind":"Part"})";
  auto from_text = read_section(part);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(std::get<Part>(*from_text).title, "One");
  // Kept as a constant so that it can be read twice: the next line reads it in place, and the one
  // after hands over a copy. Both must equal the part read from text.
  const json::Value parsed = json::parse(part).value();
  EXPECT_EQ(read_section(parsed).value(), *from_text);
  EXPECT_EQ(read_section(json::Value(parsed)).value(), *from_text);
  // The same numbered chapter is used three times below. From text and from a parsed value its
  // kind is refused, with and without a position. Placed inside a volume it reads, because the
  // sections of a volume are buffered.
  const std::string_view numbered = R"({"kind":1,"id":"c","title":"t","nodes":[]})";
  EXPECT_EQ(read_section(numbered).error(), "invalid type: integer `1`, expected variant identifier at line 1 column 9");
  EXPECT_EQ(read_section(json::parse(numbered).value()).error(), "invalid type: integer `1`, expected variant identifier");
  const std::string volume = R"({"kind":"Volume","id":"v","title":"V","sections":[)" + std::string(numbered) + "]}";
  // The explicit view selects the entry that reads JSON text, so the volume is parsed here and not
  // taken as a value that happens to be a string.
  auto inside = read_section(std::string_view(volume));
  ASSERT_TRUE(inside) << inside.error();
  EXPECT_TRUE(std::holds_alternative<Chapter>(std::get<Volume>(*inside).sections[0]));
  EXPECT_EQ(read_section(json::Value()).error(), "invalid type: null, expected internally tagged enum Section");
}

// Every reading of a social post or a timeline hands the rest of its block to
// read_social_post_block or read_timeline_block, which read it under the buffered rules.
TEST(TimelineReader, SocialPostsAndTimelinesAreReadByName) {
  // Comparing function pointers shows that the record's description leads to this very reader,
  // which a check of outcomes could not prove if another reader gave the same answers. The extra
  // parentheses are required: without them the preprocessor would split the macro's argument at
  // the comma between the template arguments.
  EXPECT_EQ(json::variant_body_reader_of(sorvel_json_record_info_SocialPostBlock),
            (&json::variant_body_reader<SocialPostBlock, &read_social_post_block>));
  EXPECT_EQ(json::variant_body_reader_of(sorvel_json_record_info_TimelineBlock),
            (&json::variant_body_reader<TimelineBlock, &read_timeline_block>));
  // The block arrives without its `kind`, already removed by whoever chose the reader. The unknown
  // `zz` is skipped, and 12.0 must be stored as the integer 12.
  auto post = read_social_post_block(json::parse(R"({"likeCount":12.0,"id":"a","zz":[1]})").value());
  ASSERT_TRUE(post) << post.error();
  EXPECT_EQ(post->id, "a");
  EXPECT_EQ(post->like_count, 12u);
  // Two values are given but the message says 4, since positions 2 and 3 have defaults and
  // position 4, the id, has none.
  EXPECT_EQ(read_social_post_block(json::parse("[null,[]]").value()).error(),
            "invalid length 4, expected struct SocialPostBlock with 20 elements");
  EXPECT_EQ(read_social_post_block(json::Value()).error(), "invalid type: null, expected struct SocialPostBlock");
  // The id is the fifth value and the entries are the sixth, so four nulls have to come first.
  auto timeline = read_timeline_block(json::parse(R"([null,null,null,null,"t",[{"date":"2","text":"b"}]])").value());
  ASSERT_TRUE(timeline) << timeline.error();
  EXPECT_EQ(timeline->entries.size(), 1u);
  EXPECT_EQ(read_timeline_block(json::parse(R"([null,null,null,null,"t",[],1])").value()).error(),
            "invalid length 7, expected 6 elements in sequence");
  // From JSON text the named reader's refusal keeps its place in the text.
  EXPECT_EQ(read_error<ContentNode>(R"({"kind":"Timeline","id":"t"})"), "missing field `entries` at line 1 column 28");
}

TEST(MapNodeReader, ValuesAndWorldSource) {
  // Ends right after the colon, so a row adds the value of `worldMapSource` and then the brace
  // that closes the map.
  const std::string source = R"({"kind":"Map","id":"m","assetId":"a","worldMapSource":)";
  // A rotation must be written as an integer: 90.0 is refused, and so is 1e2, which the message
  // shows as 100.0. 9223372036854775808 is 2^63, one past the i64 range. The map skips unknown
  // keys, but its world source refuses them. A source version is first read as a u8 and then
  // compared: 300 fails on the type, 2 on the version. An id of 256 bytes is accepted, while one
  // of blanks or one containing U+0085 is refused.
  run({
      {"id and asset", node_error, R"({"kind":"Map","id":"m","assetId":"a"})", ""},
      {"rotation below zero", node_error, R"({"kind":"Map","id":"m","assetId":"a","rotation":-90})", ""},
      {"rotation with a fraction", node_error, R"({"kind":"Map","id":"m","assetId":"a","rotation":90.5})",
       "invalid type: floating point `90.5`, expected i64"},
      {"rotation of 90.0", node_error, R"({"kind":"Map","id":"m","assetId":"a","rotation":90.0})",
       "invalid type: floating point `90.0`, expected i64"},
      {"rotation with an exponent", node_error, R"({"kind":"Map","id":"m","assetId":"a","rotation":1e2})",
       "invalid type: floating point `100.0`, expected i64"},
      {"rotation past i64", node_error,
       R"({"kind":"Map","id":"m","assetId":"a","rotation":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"rotation as text", node_error, R"({"kind":"Map","id":"m","assetId":"a","rotation":"90"})",
       "invalid type: string \"90\", expected i64"},
      {"scale as text", node_error, R"({"kind":"Map","id":"m","assetId":"a","scale":"2"})",
       "invalid type: string \"2\", expected f64"},
      {"neither id nor asset", node_error, R"({"kind":"Map"})", "missing field `id`"},
      {"no asset", node_error, R"({"kind":"Map","id":"m"})", "missing field `assetId`"},
      {"null id", node_error, R"({"kind":"Map","id":null,"assetId":"a"})",
       "invalid type: null, expected a string"},
      {"caption twice, first null", read_error<ContentNode>, R"({"kind":"Map","caption":null,"caption":"c"})",
       "duplicate field `caption` at line 1 column 43"},
      {"unknown key", node_error, R"({"kind":"Map","id":"m","assetId":"a","zoom":[true]})", ""},
      {"null source", node_error, source + "null}", ""},
      {"source with an unknown key", node_error,
       source + R"({"version":1,"worldId":"w","mapId":"m","scale":2}})",
       "unknown field `scale`, expected one of `version`, `worldId`, `mapId`"},
      {"source of version 2", node_error, source + R"({"version":2,"worldId":"w","mapId":"m"}})",
       "This map page uses an unsupported World source version."},
      {"source version past u8", node_error, source + R"({"version":300,"worldId":"w","mapId":"m"}})",
       "invalid value: integer `300`, expected u8"},
      {"source missing its map", node_error, source + R"({"version":1,"worldId":"w"}})",
       "missing field `mapId`"},
      {"source of two values", node_error, source + R"([1,"w"]})",
       "invalid length 2, expected struct Input with 3 elements"},
      {"source of four values", node_error, source + R"([1,"w","m",null]})",
       "invalid length 4, expected 3 elements in sequence"},
      {"source as text", node_error, source + R"("w/m"})",
       "invalid type: string \"w/m\", expected struct Input"},
      {"source id of 256 bytes", node_error,
       source + R"({"version":1,"worldId":")" + std::string(256, 'w') + R"(","mapId":"m"}})", ""},
      {"source id with U+0085", node_error, source + R"({"version":1,"worldId":"w\u0085","mapId":"m"}})",
       "A map page World source ID is empty, oversized or invalid."},
      {"source id of three blanks", node_error, source + R"({"version":1,"worldId":"w","mapId":"   "}})",
       "A map page World source ID is empty, oversized or invalid."},
      {"empty array", node_error, R"(["Map"])", "invalid length 1, expected struct MapNode with 19 elements"},
      {"array of 19", node_error, R"(["Map",null,null,"m","a",)" + nulls(15) + "]", ""},
      {"array of 20", node_error, R"(["Map",null,null,"m","a",)" + nulls(16) + "]",
       "invalid length 20, expected 19 elements in sequence"},
      {"a string", value_error<MapNode>, R"("m")", "invalid type: string \"m\", expected struct MapNode"},
  });
}

// A field that may be left out of an object is not thereby free to be null: `showNotes` and
// `qrDestinationIds` have defaults, yet a null for either is an error, while a null `compact` on a
// sign is accepted. Nor does the array form always allow what the object form does. A comment of
// six values reports length 9, because positions 6 to 8 can be filled in and the text at 9 cannot.
TEST(SmallBlockReaders, RequiredFieldsDefaultsAndLengths) {
  run({
      {"sign without style", node_error, R"({"kind":"Sign","id":"s","text":"t"})",
       "missing field `signStyle`"},
      {"sign without id and text", node_error, R"({"kind":"Sign","signStyle":"x"})", "missing field `id`"},
      {"sign with null compact", node_error,
       R"({"kind":"Sign","id":"s","text":"t","signStyle":"x","compact":null})", ""},
      {"sign of 3", node_error, R"(["Sign","s","t","x"])",
       "invalid length 3, expected struct SignBlock with 4 elements"},
      {"sign of 4 with null", node_error, R"(["Sign","s","t","x",null])", ""},
      {"sign of 5", node_error, R"(["Sign","s","t","x",null,null])",
       "invalid length 5, expected 4 elements in sequence"},
      {"sign as a string", value_error<SignBlock>, R"("s")",
       "invalid type: string \"s\", expected struct SignBlock"},
      {"empty scene plan", value_error<ScenePlan>, "{}", ""},
      {"scene plan of nulls", value_error<ScenePlan>, R"({"tension":null,"pov":null})", ""},
      {"tension as text", chapter_error,
       R"("id":"c","title":"T","scenePlans":{"a":{"tension":"3"}},"nodes":[])",
       "invalid type: string \"3\", expected f32"},
      {"scene plan of 8", chapter_error,
       R"("id":"c","title":"T","scenePlans":{"a":[)" + nulls(8) + R"(]},"nodes":[])",
       "invalid length 8, expected 7 elements in sequence"},
      {"scene plan as a number", chapter_error, R"("id":"c","title":"T","scenePlans":{"a":1},"nodes":[])",
       "invalid type: integer `1`, expected struct ScenePlan"},
      {"ingredient with an unknown key", node_error,
       R"({"kind":"Recipe","id":"r","ingredients":[{"text":"salt","qty":[1]}],"steps":[]})", ""},
      {"empty ingredient", node_error, R"({"kind":"Recipe","id":"r","ingredients":[{}],"steps":[]})",
       "missing field `text`"},
      {"empty ingredient array", node_error, R"({"kind":"Recipe","id":"r","ingredients":[[]],"steps":[]})",
       "invalid length 0, expected struct RecipeIngredient with 1 element"},
      {"ingredient of 2", node_error, R"({"kind":"Recipe","id":"r","ingredients":[["a","b"]],"steps":[]})",
       "invalid length 2, expected 1 element in sequence"},
      {"playlist presentation with null notes", node_error,
       R"({"kind":"Playlist","id":"p","print":{"showNotes":null}})",
       "invalid type: null, expected a boolean"},
      {"playlist presentation with null list", node_error,
       R"({"kind":"Playlist","id":"p","ebook":{"qrDestinationIds":null}})",
       "invalid type: null, expected a sequence"},
      {"playlist presentation with a null id", node_error,
       R"({"kind":"Playlist","id":"p","ebook":{"qrDestinationIds":[null]}})",
       "invalid type: null, expected a string"},
      {"playlist presentation of 5", node_error,
       R"({"kind":"Playlist","id":"p","print":[true,true,false,[],1]})",
       "invalid length 5, expected 4 elements in sequence"},
      {"playlist presentation as text", node_error, R"({"kind":"Playlist","id":"p","print":"x"})",
       "invalid type: string \"x\", expected struct PlaylistPresentation"},
      {"comment of six", node_error,
       R"({"kind":"SocialPost","id":"a","comments":[[null,null,null,null,null,"c"]]})",
       "invalid length 9, expected struct SocialPostComment with 10 elements"},
      {"comment of ten", node_error,
       R"({"kind":"SocialPost","id":"a","comments":[[null,0,false,null,null,"c",null,null,null,"t"]]})", ""},
      {"comment of eleven", node_error,
       R"({"kind":"SocialPost","id":"a","comments":[[null,0,false,null,null,"c",null,null,null,"t",null]]})",
       "invalid length 11, expected 10 elements in sequence"},
      {"comment without text", node_error, R"({"kind":"SocialPost","id":"a","comments":[{"id":"c"}]})",
       "missing field `text`"},
      {"comment without id and text", node_error, R"({"kind":"SocialPost","id":"a","comments":[{}]})",
       "missing field `id`"},
      {"comment count as text", node_error,
       R"({"kind":"SocialPost","id":"a","comments":[{"id":"c","text":"t","likeCount":"7"}]})",
       "Social counts must be nonnegative safe integers"},
      {"comment count of 5.0", node_error,
       R"({"kind":"SocialPost","id":"a","comments":[{"id":"c","text":"t","likeCount":5.0}]})", ""},
      {"comment as a number", node_error, R"({"kind":"SocialPost","id":"a","comments":[3]})",
       "invalid type: integer `3`, expected struct SocialPostComment"},
  });
  // Defaults of the playlist presentation and the values the others hold.
  auto playlist = json::read_value<Section>(*json::parse(
      R"({"kind":"chapter","id":"c","title":"T","nodes":[{"kind":"Playlist","id":"p","print":{},"ebook":{"visible":false}}]})"));
  ASSERT_TRUE(playlist) << playlist.error();
  // The reference points into `playlist`, which must stay alive for the checks below. `at(0)`
  // would throw if the chapter had lost its block.
  const auto& block = std::get<PlaylistBlock>(std::get<Chapter>(*playlist).nodes.at(0));
  // `print` was given as an empty object, so these are the defaults: visible, with notes, without
  // artwork. `ebook` sets `visible` to false, against its default, which shows that a given value
  // wins.
  EXPECT_TRUE(block.print.visible && block.print.show_notes && !block.print.show_artwork);
  EXPECT_TRUE(block.print.qr_destination_ids.empty());
  EXPECT_FALSE(block.ebook.visible);
}

TEST(PrintPageObjectReader, FindsTheTagAndHandsOnTheRest) {
  // Holds the fields of an image without its tag or braces, so a row can place the tag behind
  // them. The anchor is left out, which the object form permits; the positional rows carry a null
  // in its place.
  const std::string image =
      R"("id":"i","page":1,"assetId":"a","x":0,"y":0,"width":1,"height":1,"behind":false)";
  // A number is refused as the kind from text and from a value alike. The columns in the rows of
  // broken text point to where reading stopped: `trve` fails at its third letter, the first that
  // differs from `true`, and two blanks end at column 2 without any value having begun.
  run({
      {"tag last", read_error<PrintPageObject>, "{" + image + R"(,"kind":"image"})", ""},
      {"tag last from a value", value_error<PrintPageObject>, "{" + image + R"(,"kind":"image"})", ""},
      {"positional image", value_error<PrintPageObject>, R"(["image","i",1,null,"a",0,0,1,1,false])", ""},
      {"tag in other case", value_error<PrintPageObject>, R"({"kind":"Text"})",
       "unknown variant `Text`, expected one of `text`, `image`, `source`"},
      {"tag as a number", read_error<PrintPageObject>, R"({"kind":1})",
       "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {"tag as a number from a value", value_error<PrintPageObject>, R"({"kind":1})",
       "invalid type: integer `1`, expected variant identifier"},
      {"empty object", value_error<PrintPageObject>, "{}", "missing field `kind`"},
      {"empty array", read_error<PrintPageObject>, "[]", "missing field `kind` at line 1 column 2"},
      {"tag twice", read_error<PrintPageObject>, R"({"kind":"image","kind":"image"})",
       "duplicate field `kind` at line 1 column 22"},
      {"a string", value_error<PrintPageObject>, R"("text")",
       "invalid type: string \"text\", expected internally tagged enum PrintPageObject"},
      {"null in text", read_error<PrintPageObject>, "null",
       "invalid type: null, expected internally tagged enum PrintPageObject at line 1 column 4"},
      {"misspelt true", read_error<PrintPageObject>, "trve", "expected ident at line 1 column 3"},
      {"nothing", read_error<PrintPageObject>, "  ", "EOF while parsing a value at line 1 column 2"},
  });
  // The positional form: the tag, then the variant's fields in order.
  auto placed = json::read_text<PrintPageObject>(R"(["image","i",4,null,"a",0.1,0.2,0.5,0.3,true])");
  ASSERT_TRUE(placed) << placed.error();
  // `std::get` throws if the object was read as another kind, so this line also checks that the
  // word `image` chose the variant.
  const auto& drawn = std::get<PrintPageObject::Image>(*placed);
  EXPECT_EQ(drawn.page, 4u);
  EXPECT_FALSE(drawn.anchor);
  EXPECT_TRUE(drawn.behind);
  // The width and the height are different numbers, 0.5 and 0.3, so a reader that swapped the two
  // positions would fail here. The comparison allows for rounding, since 0.3 has no exact binary
  // form.
  EXPECT_FLOAT_EQ(drawn.height, 0.3f);
}

}  // namespace
}  // namespace sorvel::model

namespace sorvel::model {
namespace {

using test_support::value_error;

// Shows a result as one string: the run written back as compact JSON, or the message behind
// `error: `. A written run begins with a brace, so the two cannot be confused.
std::string outcome(const Result<TextRun>& r) { return r ? json::write_compact(*r) : "error: " + r.error(); }
template <class T>
std::string outcome_of(const Result<T>& r) {
  // Does the same for other types. The JSON form shows what was stored and not how it was spelled:
  // an alignment given as `{"center":null}` comes back as the word `"center"`.
  return r ? json::write_compact(*r) : "error: " + r.error();
}
// Returns a fresh value on each call, which the readers below may consume. A text that does not
// parse has no value to return, so the inputs must be valid JSON; broken text goes directly to the
// text readers.
json::Value parsed(std::string_view text) { return *json::parse(text); }

// The named readers are the ones every holder reads with: a run, a style, an alignment and a
// block read from text, and a run, an alignment, page settings and metadata from a value.
TEST(NamedReaders, HoldersReadThroughThem) {
  // Looks up the readers by the type's description, the same object that generic code holds, so a
  // type whose named readers were not registered is found here even if its reader function still
  // works when called directly.
  for (const json::TypeOps* ops :
       {&json::type_ops_v<TextRun>, &json::type_ops_v<ProTypeRule>, &json::type_ops_v<TextAlignment>,
        &json::type_ops_v<ContentNode>, &json::type_ops_v<PageSettings>, &json::type_ops_v<BookMetadata>}) {
    EXPECT_NE(json::named_readers_of(*ops), nullptr);
  }
  const std::string twice = R"({"text":"a","text":"b"})";
  // Column 18 is the closing quote of the second `text` key. A run has no tag to search for, so
  // its keys are checked as they are read, and the error stands at the key and not at the end of
  // the object as it does for blocks. From a parsed value the later text wins and there is no
  // error.
  EXPECT_EQ(outcome(read_text_run(twice)), "error: duplicate field `text` at line 1 column 18");
  EXPECT_EQ(outcome(visit_text_run_object(parsed(twice))), R"({"text":"b"})");
  // The byte 0xff cannot occur in UTF-8, so the text must be refused. Only the first seven
  // characters, the `error: ` prefix, are compared, which leaves the wording open. An ordinary
  // string literal is used because a raw one would not turn `\xff` into a byte.
  EXPECT_EQ(outcome(read_text_run_2("{\"text\":\"\xff\"}")).substr(0, 7), "error: ");
  std::string nulls = "null";
  // Builds 23 values with the text `t` at position 2, the third, and nulls elsewhere. The local
  // string hides the helper function of the same name.
  for (int i = 1; i < 23; ++i) nulls += i == 2 ? ",\"t\"" : ",null";
  EXPECT_EQ(outcome(visit_text_run_array(parsed("[" + nulls + "]"))),
            "error: invalid length 23, expected fewer elements in array");
  // Cutting off the last five characters removes one `,null` and leaves 22 values, the most a run
  // takes. The null fields are not written back, so just the text remains.
  EXPECT_EQ(outcome(visit_text_run(parsed("[" + nulls.substr(0, nulls.size() - 5) + "]"))),
            R"({"text":"t"})");
  // A print page's text is read from a parsed value, its runs by the run readers.
  EXPECT_EQ(value_error<PrintPageObject>(
                R"({"kind":"text","id":"t","page":0,"readingSection":"s","readingAfter":null,"runs":["x"],)"
                R"("sizePt":1,"paddingPt":1,"wrap":"w","locked":false,"x":0,"y":0,"width":1,"height":1})"),
            R"(invalid type: string "x", expected struct TextRun)");

  // An alignment may be given as an object with its name as the one key and null as the value. Two
  // keys are refused, since they would name two alignments.
  EXPECT_EQ(outcome_of(read_text_alignment(R"({"center":null})")), "\"center\"");
  EXPECT_EQ(outcome_of(read_text_alignment_from_value(parsed(R"({"left":null,"right":null})"))),
            "error: invalid value: map, expected map with a single key");
  // The integers come back as 1.0 to 6.0 because the settings hold floating-point numbers. Six
  // different values show that each position reaches its own field.
  EXPECT_EQ(outcome_of(deserialize_page_settings_value(parsed("[1,2,3,4,5,6]"))),
            R"({"trimWidthIn":1.0,"trimHeightIn":2.0,"marginTopIn":3.0,"marginBottomIn":4.0,)"
            R"("marginInsideIn":5.0,"marginOutsideIn":6.0})");
  EXPECT_EQ(outcome_of(deserialize_page_settings_value(parsed("null"))),
            "error: invalid type: null, expected struct PageSettings");
  EXPECT_EQ(outcome_of(deserialize_book_metadata_value_2(parsed("\"x\""))),
            "error: invalid type: string \"x\", expected struct BookMetadata");
  // A suggested block is read as a parsed value: its kind must be a word.
  EXPECT_EQ(outcome_of(read_content_node_tagged(parsed(R"({"kind":3,"id":"p","runs":[]})"))),
            "error: invalid type: integer `3`, expected variant identifier");
  // The tag stands last in the input and first in the output: the writer puts the fields in its
  // own order, whatever order they were read in.
  EXPECT_EQ(outcome_of(read_content_node_tagged(parsed(R"({"runs":[],"id":"p","kind":"paragraph"})"))),
            R"({"kind":"paragraph","id":"p","runs":[]})");
}

}  // namespace
}  // namespace sorvel::model

namespace sorvel::model {
namespace {

// The description of the field `key` of `record`.
const json::TypeOps& field_type(const json::RecordInfo& record, std::string_view key) {
  // Searches by the key as it is written in JSON, for example `worldMapSource`, and not by the
  // name of the C++ member.
  for (std::uint32_t i = 0; i < record.count; ++i) {
    if (record.fields[i].key == key) return *record.fields[i].type;
  }
  // ADD_FAILURE records the failure but does not leave the function, and the ASSERT macros cannot
  // be used in a function that returns a value. Some description therefore has to be returned
  // below, though the test has already failed.
  ADD_FAILURE() << "no field " << key << " in " << record.name;
  return json::type_ops_v<bool>;
}
const json::TypeOps& element_type(const json::RecordInfo& record, std::string_view key) {
  // Goes one level into a field: to the items of a list such as `sections`, or to what an optional
  // such as `openerBackgroundPlacement` holds. The field must have such an inner type, because the
  // pointer is followed without a check.
  return *field_type(record, key).elem;
}

// "" when the reader takes the buffered value, else its message.
template <class T>
std::string outcome(Result<T> (*read)(json::Value&&), std::string_view text) {
  // This overload takes the reader itself and returns an empty string on success, unlike the one
  // that takes a result and prints it. `T` is deduced from the function's type, so callers pass
  // just the reader and the text.
  auto r = read(parsed(text));
  return r ? std::string() : r.error();
}

// The outline, its blocks and the small records inside them are read by their own readers on
// every road that reads buffered content: a book's sections from text and from a parsed value,
// the variants of each section, a volume's sections, a chapter's blocks and parts, and the
// records held inside blocks.
TEST(NamedReaders, TheOutlineAndItsBlocksReadThroughTheirOwn) {
  using json::variant_body_reader;
  using json::variant_body_reader_of;
  EXPECT_EQ(variant_body_reader_of(sorvel_json_record_info_FrontMatterBlock),
            (&variant_body_reader<FrontMatterBlock, &read_front_matter_block>));
  EXPECT_EQ(variant_body_reader_of(sorvel_json_record_info_Chapter),
            (&variant_body_reader<Chapter, &read_chapter>));
  EXPECT_EQ(variant_body_reader_of(sorvel_json_record_info_BackMatterBlock),
            (&variant_body_reader<BackMatterBlock, &read_back_matter_block>));
  EXPECT_EQ(variant_body_reader_of(sorvel_json_record_info_Part), (&variant_body_reader<Part, &read_part>));
  EXPECT_EQ(variant_body_reader_of(sorvel_json_record_info_Volume),
            (&variant_body_reader<Volume, &read_volume>));
  EXPECT_EQ(variant_body_reader_of(sorvel_json_record_info_MapNode),
            (&variant_body_reader<MapNode, &read_map_node_content>));
  EXPECT_EQ(variant_body_reader_of(sorvel_json_record_info_SignBlock),
            (&variant_body_reader<SignBlock, &read_sign_block_content>));

  // `read_section` is overloaded, and the declared pointer type picks the overload that reads at a
  // position in the text. It has to be constexpr because it is used as a template argument below.
  constexpr Result<Section> (*kSectionAt)(json::TextPosition&) = &read_section;
  const json::NamedReaders* book_sections =
      json::named_readers_of(element_type(sorvel_json_record_info_Book, "sections"));
  // The pointer is followed on the next line, so a missing registration must stop the test here.
  ASSERT_NE(book_sections, nullptr);
  EXPECT_EQ(book_sections->text, (&json::text_reader<Section, kSectionAt>));
  // Both kinds of book must lead to the same set of readers, not merely to an equal one: the
  // pointers themselves are compared.
  EXPECT_EQ(json::named_readers_of(element_type(sorvel_json_record_info_BoxSetBook, "sections")),
            book_sections);
  EXPECT_EQ(json::named_readers_of(json::type_ops_v<Book>)->text, (&json::text_reader<Book, &read_book>));
  EXPECT_NE(json::content_reader_of(element_type(sorvel_json_record_info_Volume, "sections")), nullptr);

  using json::content_reader;
  using json::content_reader_of;
  EXPECT_EQ(content_reader_of(element_type(sorvel_json_record_info_Chapter, "nodes")),
            (&content_reader<ContentNode, &read_content_node_from_content>));
  EXPECT_EQ(content_reader_of(element_type(sorvel_json_record_info_FrontMatterBlock, "nodes")),
            (&content_reader<ContentNode, &read_content_node_from_content>));
  // For an optional field the reader belongs to the inner type, hence `element_type`. The
  // `worldMapSource` check below uses `field_type` instead, because its reader produces the
  // optional holder itself and so deals with null too.
  EXPECT_EQ(content_reader_of(element_type(sorvel_json_record_info_Chapter, "openerBackgroundPlacement")),
            (&content_reader<OpenerBackgroundPlacement, &read_opener_background_placement>));
  EXPECT_EQ(content_reader_of(element_type(sorvel_json_record_info_Chapter, "chapterDesignOverrides")),
            (&content_reader<ChapterDesignOverrides, &read_chapter_design_overrides>));
  EXPECT_EQ(content_reader_of(field_type(sorvel_json_record_info_MapNode, "worldMapSource")),
            (&content_reader<json::BoxedOptional<WorldMapSource>, &read_optional_world_map_source>));
  EXPECT_EQ(content_reader_of(element_type(sorvel_json_record_info_RecipeBlock, "ingredients")),
            (&content_reader<RecipeIngredient, &read_recipe_ingredient>));
  EXPECT_EQ(content_reader_of(field_type(sorvel_json_record_info_PlaylistBlock, "print")),
            (&content_reader<PlaylistPresentation, &read_playlist_presentation>));
  EXPECT_EQ(content_reader_of(element_type(sorvel_json_record_info_SocialPostBlock, "comments")),
            (&content_reader<SocialPostComment, &read_social_post_comment>));
  // A chapter's scene plans: each value of the map inside the optional holder.
  EXPECT_EQ(content_reader_of(*element_type(sorvel_json_record_info_Chapter, "scenePlans").elem),
            (&content_reader<ScenePlan, &read_scene_plan>));
}

TEST(NamedReaders, BufferedReadersAnswerByTheBufferedRules) {
  const std::string chapter = R"("id":"c","title":"T","nodes":[])";
  // Inside a volume a section's kind may be its variant's number; handed over as a parsed value
  // it may not.
  auto by_number = read_section(parsed(R"({"kind":1,)" + chapter + "}"), json::buffered_content);
  ASSERT_TRUE(by_number) << by_number.error();
  EXPECT_TRUE(std::holds_alternative<Chapter>(*by_number));
  EXPECT_EQ(outcome_of(read_section(parsed(R"({"kind":7,"id":"c"})"), json::buffered_content)),
            "error: invalid value: integer `7`, expected variant index 0 <= i < 5");
  EXPECT_EQ(outcome_of(read_section(parsed(R"({"kind":1,)" + chapter + "}"))),
            "error: invalid type: integer `1`, expected variant identifier");

  // The value needs a name because its object is moved out of it on the next line. `Title` differs
  // from `title` in case and must be skipped without replacing the real title or counting as a
  // duplicate.
  json::Value entries = parsed("{" + chapter + R"(,"Title":"x","subtitle":null})");
  auto fields = read_chapter_fields(std::move(entries.as_object()));
  ASSERT_TRUE(fields) << fields.error();
  EXPECT_EQ(fields->title, "T");
  EXPECT_TRUE(fields->labels.empty());
  EXPECT_FALSE(fields->subtitle);

  // The readers run while this array is being filled, and the loop below merely compares. Inputs
  // carry no tag, except for `read_content_node_from_content` and the section inside the volume,
  // which choose their variant by it. Array lengths therefore count from the first field:
  // `["p1","One"]` for a part reports 3, since position 2 has a default and position 3 has none.
  const std::pair<std::string, std::string> cases[] = {
      {outcome(&read_chapter, "12"), "invalid type: integer `12`, expected struct Chapter"},
      {outcome(&read_chapter, "[null,null,null]"),
       "invalid length 3, expected struct Chapter with 32 elements"},
      {outcome(&read_chapter, "{" + chapter + "}"), ""},
      {outcome(&read_volume, R"({"id":"v","title":"V","sections":[{"kind":1,)" + chapter + "}]}"), ""},
      {outcome(&read_volume, "{}"), "missing field `id`"},
      {outcome(&read_part, R"(["p1","One"])"), "invalid length 3, expected struct Part with 5 elements"},
      {outcome(&read_front_matter_block, R"({"id":"f"})"), "missing field `role`"},
      {outcome(&read_back_matter_block, "true"),
       "invalid type: boolean `true`, expected struct BackMatterBlock"},
      {outcome(&read_content_node_from_content, R"({"kind":3,"id":"p","runs":[]})"), ""},
      {outcome(&read_opener_background_placement, "[1,2,3,4]"),
       "invalid length 4, expected 3 elements in sequence"},
      {outcome(&read_map_node_content, R"({"id":"m"})"), "missing field `assetId`"},
      {outcome(&read_optional_world_map_source, "null"), ""},
      {outcome(&read_optional_world_map_source, R"([1,"w"])"),
       "invalid length 2, expected struct Input with 3 elements"},
      {outcome(&read_world_map_source_input, R"({"version":300,"worldId":"w","mapId":"m"})"),
       "invalid value: integer `300`, expected u8"},
      {outcome(&read_world_map_source_input, R"({"version":2,"worldId":"w","mapId":"m"})"),
       "This map page uses an unsupported World source version."},
      {outcome(&read_sign_block_content, R"(["s","t","x"])"),
       "invalid length 3, expected struct SignBlock with 4 elements"},
      {outcome(&read_recipe_ingredient, "[]"),
       "invalid length 0, expected struct RecipeIngredient with 1 element"},
      {outcome(&read_playlist_presentation, R"({"showNotes":null})"),
       "invalid type: null, expected a boolean"},
      {outcome(&read_social_post_comment, R"([null,null,null,null,null,"c"])"),
       "invalid length 9, expected struct SocialPostComment with 10 elements"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);

  // A null is a successful reading that yields no source, so there are two levels to check: the
  // result must be good, and the optional inside it must be empty.
  auto none = read_optional_world_map_source(json::Value());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto presentation = read_playlist_presentation(parsed("{}"));
  ASSERT_TRUE(presentation);
  // Called directly, the reader fills in the same defaults as it does inside a playlist, so they
  // belong to this reader and not to the block that holds the presentation.
  EXPECT_TRUE(presentation->visible && presentation->show_notes && !presentation->show_artwork);
}

}  // namespace
}  // namespace sorvel::model
