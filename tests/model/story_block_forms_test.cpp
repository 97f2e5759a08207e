// The small story blocks and outline sections as a book stores them: which trailing positions a
// positional form may leave off, which key each missing or repeated field is reported by, and the
// keys written back. Each case is read inside a chapter (or as a section) from the stored text,
// and again from a parsed value, whose blocks are read as buffered content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/story.hpp"

namespace sorvel::model {
namespace {

// What a read gives: the sections written back compactly, or the message without its position.
std::string outcome_from_text(const std::string& sections) {
  // The success branch writes the sections back, so one expected string can check both what was
  // accepted and how it is stored.
  auto r = json::read_text<std::vector<Section>>(sections);
  if (r) return json::write_compact(*r);
  const std::string& e = r.error();
  // Cuts at the last ` at line `, so the same words quoted earlier in a message would stay.
  // Without a position, `rfind` gives npos and the whole message is kept. This makes the result
  // comparable with the value route, whose messages are compared uncut.
  return "error: " + e.substr(0, e.rfind(" at line "));
}

std::string outcome_from_value(const std::string& sections) {
  auto v = json::parse(sections);
  // The separate prefix keeps malformed test text from passing as an expected read error, since
  // expected errors start with `error: `.
  if (!v) return "parse: " + v.error();
  auto r = json::read_value<std::vector<Section>>(*v);
  return r ? json::write_compact(*r) : "error: " + r.error();
}

// Wraps one stored node as the input of a case. The node may have its keys in any order or be a
// positional list.
std::string in_chapter(const std::string& node) {
  return R"([{"kind":"chapter","id":"c","title":"T","nodes":[)" + node + "]}]";
}

// Every null brings its own leading comma, so the result can only follow an existing element.
// `nulls(2)` gives `,null,null`, and `nulls(0)` adds nothing.
std::string nulls(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += ",null";
  return out;
}

// One stored text and the single outcome that both ways of reading must give. `name` appears only
// in failure output.
struct Case {
  const char* name;
  std::string sections;
  std::string expected;    // the written sections, or "error: " and the message
  bool text_only = false;  // a parsed value keeps only the last of a repeated key
};

// Uses expectations and not assertions, so one failing case does not hide those after it. The
// route is named in each message because the two can fail independently.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_from_text(c.sections), c.expected) << c.name << " (text)\n  " << c.sections;
    if (!c.text_only) {
      EXPECT_EQ(outcome_from_value(c.sections), c.expected) << c.name << " (value)\n  " << c.sections;
    }
  }
}

// Wraps the expected node. The result is compared character by character with the writer's output,
// so the keys of the chapter and of the node must be in written order, not merely equivalent.
std::string chapter_of(const std::string& nodes) {
  return R"([{"kind":"chapter","id":"c","title":"T","nodes":[)" + nodes + "]}]";
}

// The kind word at the front of a positional block is not counted, so a list of eight entries is a
// `paragraph of 7`. A length error for a short list names the first position that cannot be left
// off, not the number of elements found. An empty paragraph list gives 2, because the first two
// positions default and the id at index 2 does not. The layout does the same: both `[]` and
// `[null,null]` report 2.
TEST(StoryBlockForms, ParagraphsListsAndSceneBreaks) {
  // Null is a valid value for the last positions of a paragraph or a scene break, yet the position
  // itself must be there: a scene break of 4 fails and one of 5 passes. In the layout, an unset
  // indent and style name are written as null, while an unset drop capital is left out. Numbers
  // are range-checked, with 256 and 4294967296 each one past the largest u8 and u32. Whole numbers
  // in decimal fields come back with a fraction, as 2 does in `2.0`.
  run({
      {"paragraph of 7", in_chapter(R"(["paragraph",null,null,"p",[],null,null,null])"),
       "error: invalid length 7, expected struct Paragraph with 8 elements"},
      {"empty paragraph list", in_chapter(R"(["paragraph"])"),
       "error: invalid length 2, expected struct Paragraph with 8 elements"},
      {"paragraph of 9", in_chapter(R"(["paragraph",null,null,"p",[])" + nulls(5) + "]"),
       "error: invalid length 9, expected 8 elements in sequence"},
      {"alignment as an empty map", in_chapter(R"({"kind":"paragraph","id":"p","runs":[],"alignment":{}})"),
       "error: invalid value: map, expected map with a single key"},
      {"alignment as a number", in_chapter(R"({"kind":"paragraph","id":"p","runs":[],"alignment":5})"),
       "error: invalid type: integer `5`, expected string or map"},
      {"alignment word with an empty map",
       in_chapter(R"({"id":"p","runs":[],"alignment":{"right":{}},"kind":"paragraph"})"),
       chapter_of(R"({"kind":"paragraph","id":"p","runs":[],"alignment":"right"})")},
      {"layout of 2", in_chapter(R"({"kind":"paragraph","id":"p","runs":[],"proLayout":[null,null]})"),
       "error: invalid length 2, expected struct ParagraphLayout with 4 elements"},
      {"empty layout list", in_chapter(R"({"kind":"paragraph","id":"p","runs":[],"proLayout":[]})"),
       "error: invalid length 2, expected struct ParagraphLayout with 4 elements"},
      {"layout of 4",
       in_chapter(R"({"kind":"paragraph","id":"p","runs":[],"proLayout":[null,null,1.5,"S"]})"),
       chapter_of(
           R"({"kind":"paragraph","proLayout":{"firstLineIndentEm":1.5,"styleName":"S"},"id":"p","runs":[]})")},
      {"layout with a drop capital only",
       in_chapter(R"({"kind":"paragraph","id":"p","runs":[],"proLayout":{"dropCapLines":3}})"),
       chapter_of(R"({"kind":"paragraph","proLayout":{"dropCapLines":3,"firstLineIndentEm":null,)"
                  R"("styleName":null},"id":"p","runs":[]})")},
      {"drop capital of 256",
       in_chapter(R"({"kind":"paragraph","id":"p","runs":[],"proLayout":{"dropCapLines":256}})"),
       "error: invalid value: integer `256`, expected u8"},
      {"empty list item", in_chapter(R"({"kind":"List","id":"l","listType":"x","items":[[]]})"),
       "error: invalid length 0, expected struct ListItem with 2 elements"},
      {"list item of 3", in_chapter(R"({"kind":"List","id":"l","listType":"x","items":[[[],1,2]]})"),
       "error: invalid length 3, expected 2 elements in sequence"},
      {"depth below zero",
       in_chapter(R"({"kind":"List","id":"l","listType":"x","items":[{"runs":[],"depth":-1}]})"),
       "error: invalid value: integer `-1`, expected u32"},
      {"depth beyond u32",
       in_chapter(R"({"kind":"List","id":"l","listType":"x","items":[{"runs":[],"depth":4294967296}]})"),
       "error: invalid value: integer `4294967296`, expected u32"},
      {"scene break of 4", in_chapter(R"(["scene_break","s",null,null,null])"),
       "error: invalid length 4, expected struct SceneBreak with 5 elements"},
      {"empty scene break list", in_chapter(R"(["scene_break"])"),
       "error: invalid length 0, expected struct SceneBreak with 5 elements"},
      {"scene break of 5", in_chapter(R"(["scene_break","s",null,null,null,2])"),
       chapter_of(R"({"kind":"scene_break","id":"s","spaceAfterEm":2.0})")},
      {"style variant twice",
       in_chapter(R"({"kind":"scene_break","id":"s","styleVariant":null,"styleVariant":"b"})"),
       "error: duplicate field `styleVariant`", true},
  });
}

// The endnote shows how the reported length can exceed the length given. Three elements and four
// both report 4, since the fourth position may be left off but the fifth may not. When several
// required fields are missing, the first in field order is named: `id` before runs, `marker`
// before content, `headers` before rows. A repeated key is refused even if its first value was
// null.
TEST(StoryBlockForms, QuotesNotesCodeTablesAndImages) {
  // Field order, not input order, decides what is written, and optional fields that are absent or
  // null vanish from the output. Table rows are not checked against the headers, so two headers
  // with a row of three cells are kept as they are. Code keeps its leading spaces and tabs. An
  // unknown key such as `zz` is skipped together with its nested value, but a number given as text
  // is refused and not converted.
  run({
      {"quote of 2", in_chapter(R"(["block_quote","q",null])"),
       "error: invalid length 2, expected struct BlockQuote with 3 elements"},
      {"epigraph of 3", in_chapter(R"(["Epigraph","e",[],null])"),
       "error: invalid length 3, expected struct EpigraphBlock with 4 elements"},
      {"epigraph of 5", in_chapter(R"(["Epigraph","e",[],null,null,null])"),
       "error: invalid length 5, expected 4 elements in sequence"},
      {"epigraph keys in field order",
       in_chapter(R"({"work":"W","source":"S","runs":[],"id":"e","kind":"Epigraph"})"),
       chapter_of(R"({"kind":"Epigraph","id":"e","runs":[],"source":"S","work":"W"})")},
      {"quote without id and runs", in_chapter(R"({"kind":"block_quote","text":5})"),
       "error: missing field `id`"},
      {"footnote of 2", in_chapter(R"(["Footnote","f","1"])"),
       "error: invalid length 2, expected struct FootnoteNode with 3 elements"},
      {"footnote with text content", in_chapter(R"({"kind":"Footnote","id":"f","marker":"1","content":"x"})"),
       "error: invalid type: string \"x\", expected a sequence"},
      {"endnote of 3", in_chapter(R"(["Endnote","e","1","x"])"),
       "error: invalid length 4, expected struct EndnoteNode with 5 elements"},
      {"endnote of 4", in_chapter(R"(["Endnote","e","1","x",null])"),
       "error: invalid length 4, expected struct EndnoteNode with 5 elements"},
      {"endnote of 6", in_chapter(R"(["Endnote","e","1","x",null,null,null])"),
       "error: invalid length 6, expected 5 elements in sequence"},
      {"endnote without marker and content", in_chapter(R"({"kind":"Endnote","id":"e"})"),
       "error: missing field `marker`"},
      {"endnote with runs of null twice",
       in_chapter(R"({"kind":"Endnote","id":"e","marker":"1","content":"x","runs":null,"runs":[]})"),
       "error: duplicate field `runs`", true},
      {"endnote placed without runs",
       in_chapter(R"({"placement":"book_end","content":"x","marker":"1","id":"e","kind":"Endnote"})"),
       chapter_of(R"({"kind":"Endnote","id":"e","marker":"1","content":"x","placement":"book_end"})")},
      {"code block of 4", in_chapter(R"(["CodeBlock","c","x",null,1])"),
       "error: invalid length 4, expected 3 elements in sequence"},
      {"code kept as written",
       in_chapter(R"({"kind":"CodeBlock","id":"c","code":"  a\n\tb","language":"text"})"),
       chapter_of(R"({"kind":"CodeBlock","id":"c","code":"  a\n\tb","language":"text"})")},
      {"table of 3", in_chapter(R"(["Table","t",[],[]])"),
       "error: invalid length 3, expected struct TableBlock with 4 elements"},
      {"table without headers and rows", in_chapter(R"({"kind":"Table","id":"t"})"),
       "error: missing field `headers`"},
      {"rows of strings", in_chapter(R"({"kind":"Table","id":"t","headers":[],"rows":["a"]})"),
       "error: invalid type: string \"a\", expected a sequence"},
      {"ragged table",
       in_chapter(R"({"kind":"Table","id":"t","headers":["a","b"],"rows":[["1","2","3"]],"caption":null})"),
       chapter_of(R"({"kind":"Table","id":"t","headers":["a","b"],"rows":[["1","2","3"]]})")},
      {"image of 15", in_chapter(R"(["image","i","a")" + nulls(13) + "]"),
       "error: invalid length 15, expected struct ImageNode with 16 elements"},
      {"image of 17", in_chapter(R"(["image","i","a")" + nulls(15) + "]"),
       "error: invalid length 17, expected 16 elements in sequence"},
      {"image of 16", in_chapter(R"(["image","i","a")" + nulls(14) + "]"),
       chapter_of(R"({"kind":"image","id":"i","assetId":"a"})")},
      {"image without id and asset", in_chapter(R"({"kind":"image","widthPct":80})"),
       "error: missing field `id`"},
      {"image width as text", in_chapter(R"({"kind":"image","id":"i","assetId":"a","widthPct":"80"})"),
       "error: invalid type: string \"80\", expected f32"},
      {"image with its border only",
       in_chapter(R"({"borderStyle":"thin","zz":{"a":[1]},"assetId":"a","id":"i","kind":"image"})"),
       chapter_of(R"({"kind":"image","id":"i","assetId":"a","borderStyle":"thin"})")},
  });
}

// Sections are read here directly, without a chapter around them. A part given two elements
// reports 3, because its third position defaults and the fourth does not; given three it also
// reports 3, and given four it reports 4. A part lacking its id is reported for `id` even though
// its `sections` holds a bare number.
TEST(StoryBlockForms, PartsBackMatterAndDesignOverrides) {
  // Left open on purpose: each case adds the remaining elements, then one bracket for the block
  // and one for the section list. It already supplies two counted elements, so `nulls(9)` brings
  // the block to eleven and a final `[]` for the nodes completes the twelve.
  const std::string back = R"(["back_matter","b","r")";
  // Positions that may be left off also occur in the middle of the back matter. Three elements
  // report 5, since indexes 3 and 4 default and 5 does not; eight report 10, since 8 and 9 default
  // and 10 does not. An empty platform list and a false heading flag are real settings and are
  // written, unlike nulls. Inside a design override the content is free-form: keys come back
  // sorted, nulls stay and the last repeated key wins. A repeat of the override's own `style` key
  // is still an error.
  run({
      {"part of 2", R"([["Part","p","T"]])", "error: invalid length 3, expected struct Part with 5 elements"},
      {"part of 3", R"([["Part","p","T",null]])",
       "error: invalid length 3, expected struct Part with 5 elements"},
      {"part of 4", R"([["Part","p","T",null,null]])",
       "error: invalid length 4, expected struct Part with 5 elements"},
      {"part of 6", R"([["Part","p","T",null,null,2,3]])",
       "error: invalid length 6, expected 5 elements in sequence"},
      {"part without id and title", R"([{"kind":"Part","sections":[1]}])", "error: missing field `id`"},
      {"part number below zero", R"([{"kind":"Part","id":"p","title":"T","partNumber":-1}])",
       "error: invalid value: integer `-1`, expected u32"},
      {"back matter of 3", "[" + back + ",null]]",
       "error: invalid length 5, expected struct BackMatterBlock with 12 elements"},
      {"back matter of 8", "[" + back + nulls(6) + "]]",
       "error: invalid length 10, expected struct BackMatterBlock with 12 elements"},
      {"back matter of 11", "[" + back + nulls(9) + "]]",
       "error: invalid length 11, expected struct BackMatterBlock with 12 elements"},
      {"back matter of 13", "[" + back + nulls(9) + ",[],1]]",
       "error: invalid length 13, expected 12 elements in sequence"},
      {"back matter of 12", "[" + back + nulls(9) + ",[]]]",
       R"([{"kind":"back_matter","id":"b","role":"r","nodes":[]}])"},
      {"back matter without nodes", R"([{"kind":"back_matter","id":"b","role":"r"}])",
       "error: missing field `nodes`"},
      {"back matter without id and role", R"([{"kind":"back_matter","nodes":[]}])",
       "error: missing field `id`"},
      {"back matter nodes of null", R"([{"kind":"back_matter","id":"b","role":"r","nodes":null}])",
       "error: invalid type: null, expected a sequence"},
      {"back matter for no output",
       R"([{"nodes":[],"includedInPlatforms":[],"showHeading":false,"role":"colophon","id":"b","kind":"back_matter"}])",
       R"([{"kind":"back_matter","id":"b","role":"colophon","showHeading":false,"includedInPlatforms":[],"nodes":[]}])"},
      {"overrides of 3",
       R"([{"kind":"chapter","id":"c","title":"T","nodes":[],"chapterDesignOverrides":[1,2,3]}])",
       "error: invalid length 3, expected 2 elements in sequence"},
      {"overrides as text",
       R"([{"kind":"chapter","id":"c","title":"T","nodes":[],"chapterDesignOverrides":"x"}])",
       "error: invalid type: string \"x\", expected struct ChapterDesignOverrides"},
      {"overrides of one value",
       R"([{"kind":"chapter","id":"c","title":"T","nodes":[],"chapterDesignOverrides":[{"b":1,"a":null}]}])",
       R"([{"kind":"chapter","chapterDesignOverrides":{"style":{"a":null,"b":1}},"id":"c","title":"T","nodes":[]}])"},
      {"overrides keep a repeated key's last value",
       R"([{"kind":"chapter","id":"c","title":"T","nodes":[],"chapterDesignOverrides":{"chapter":{"wide":1,"align":2,"wide":3},"design":[]}}])",
       R"([{"kind":"chapter","chapterDesignOverrides":{"chapter":{"align":2,"wide":3}},"id":"c","title":"T","nodes":[]}])"},
      {"style override twice",
       R"([{"kind":"chapter","id":"c","title":"T","nodes":[],"chapterDesignOverrides":{"style":null,"style":1}}])",
       "error: duplicate field `style`", true},
  });
}

}  // namespace
}  // namespace sorvel::model

namespace sorvel::model {
namespace {

// A conversation's positional form must reach `messages`; the five bubble settings after it may be
// left off the end.
TEST(StoryBlockForms, ConversationsMayEndAfterTheirMessages) {
  // The two positions before the id default as well, so an empty list and two nulls both report 2,
  // the index of the id. With the id present but no messages, the report is 3. Once the messages
  // are there, any number of settings from none to five is accepted: four nulls and then `"clear"`
  // reach the ninth position, which is `bubbleFill`.
  run({
      {"ends after messages", in_chapter(R"(["TextConversation",null,null,"c1",[]])"),
       chapter_of(R"({"kind":"TextConversation","id":"c1","messages":[]})")},
      {"ends after the style", in_chapter(R"(["TextConversation",null,null,"c1",[],"neon"])"),
       chapter_of(R"({"kind":"TextConversation","id":"c1","messages":[],"style":"neon"})")},
      {"all nine", in_chapter(R"(["TextConversation",null,null,"c1",[])" + nulls(4) + R"(,"clear"])"),
       chapter_of(R"({"kind":"TextConversation","id":"c1","messages":[],"bubbleFill":"clear"})")},
      {"empty", in_chapter(R"(["TextConversation"])"),
       "error: invalid length 2, expected struct TextConversation with 9 elements"},
      {"two nulls", in_chapter(R"(["TextConversation",null,null])"),
       "error: invalid length 2, expected struct TextConversation with 9 elements"},
      {"no messages", in_chapter(R"(["TextConversation",null,null,"c1"])"),
       "error: invalid length 3, expected struct TextConversation with 9 elements"},
      {"ten", in_chapter(R"(["TextConversation",null,null,"c1",[])" + nulls(6) + "]"),
       "error: invalid length 10, expected 9 elements in sequence"},
  });
}

// Redacted spans are counts of characters: their messages name "usize".
TEST(StoryBlockForms, RedactionSpansAreCounts) {
  // The faulty start in `{"start":"1"}` is reported although `end` is missing too, so a bad value
  // is met before absent keys are looked for. The largest start, 18446744073709551615, is 2^64 - 1
  // and must come back digit for digit; passing it through a double would round it up to 2^64. It
  // is paired with an end of 0, which shows that reading does not compare the two ends of a span.
  run({
      {"passage start below zero",
       in_chapter(R"({"kind":"Redacted","id":"r","runs":[],"redactedRanges":[{"start":-1,"end":2}]})"),
       "error: invalid value: integer `-1`, expected usize"},
      {"document end with a fraction",
       in_chapter(R"({"kind":"StoryDocument","id":"d","variant":"v","redactedRanges":[[0,2.5]]})"),
       "error: invalid type: floating point `2.5`, expected usize"},
      {"start as text",
       in_chapter(R"({"kind":"Redacted","id":"r","runs":[],"redactedRanges":[{"start":"1"}]})"),
       "error: invalid type: string \"1\", expected usize"},
      {"largest start", in_chapter(R"(["Redacted","r",[],[[18446744073709551615,0]]])"),
       chapter_of(
           R"({"kind":"Redacted","id":"r","runs":[],"redactedRanges":[{"start":18446744073709551615,"end":0}]})")},
  });
}

}  // namespace
}  // namespace sorvel::model

namespace sorvel::model {
namespace {

// Builds the input letter with the members under test placed last. `keys` must begin with a comma,
// or be empty for a plain letter.
std::string letter_with(const std::string& keys) {
  return in_chapter(R"({"kind":"Letter","id":"l","letterType":"formal","runs":[])" + keys + "}");
}
// Builds the expected letter. The same members stand directly after `kind` here, because the
// writer puts the presentation and the type parts before the id. Using `letter_with` for an
// expected text would therefore fail on order alone.
std::string letter_written_with(const std::string& keys) {
  return chapter_of(R"({"kind":"Letter")" + keys + R"(,"id":"l","letterType":"formal","runs":[]})");
}

// A block's presentation and a binding's type rule read inside a block: every field optional,
// a repeated key refused even after a null, a key that differs in case skipped with its value
// unread, and the elements within the field count read before the length is judged.
TEST(StoryBlockForms, PresentationsAndTypeRulesInsideBlocks) {
  // A presentation writes only the fields that are set, and one whose keys were all skipped is
  // still written as `{}` and not dropped. The list of six fails on the number in its second
  // position, not on its length. The type rule of ten has nine acceptable nulls, so there the
  // length is what gets reported. Sizes given as whole numbers return as decimals, 1 as `1.0`, and
  // a size of -3 is kept because this read sets no lower bound.
  run({
      {"presentation list of one", letter_with(R"(,"presentation":["editorial"])"),
       letter_written_with(R"(,"presentation":{"collection":"editorial"})")},
      {"presentation ink alone", letter_with(R"(,"presentation":[null,"#172638"])"),
       letter_written_with(R"(,"presentation":{"ink":"#172638"})")},
      {"presentation typeface twice", letter_with(R"(,"presentation":{"typeface":"a","typeface":"b"})"),
       "error: duplicate field `typeface`", true},
      {"presentation ink null then a colour", letter_with(R"(,"presentation":{"ink":null,"ink":"#000"})"),
       "error: duplicate field `ink`", true},
      {"presentation keys of another case",
       letter_with(R"(,"presentation":{"Collection":5,"inks":{"x":[true]}})"),
       letter_written_with(R"(,"presentation":{})")},
      {"presentation of six with a number second", letter_with(R"(,"presentation":["a",7,"c","d","e","f"])"),
       "error: invalid type: integer `7`, expected a string"},
      {"presentation of a number", letter_with(R"(,"presentation":3)"),
       "error: invalid type: integer `3`, expected struct StoryBlockPresentation"},
      {"type rule in order",
       letter_with(R"(,"proTypeParts":{"body":{"overrides":["n","f",1,2,3,4,5,true,false]}})"),
       letter_written_with(
           R"(,"proTypeParts":{"body":{"overrides":{"name":"n","fontFamily":"f","sizePt":1.0,)"
           R"("firstLineIndentEm":2.0,"spaceBeforeEm":3.0,"spaceAfterEm":4.0,"lineHeightMultiplier":5.0,)"
           R"("keepTogether":true,"keepWithNext":false}}})")},
      {"type rule of ten",
       letter_with(
           R"(,"proTypeParts":{"body":{"overrides":[null,null,null,null,null,null,null,null,null,0]}})"),
       "error: invalid length 10, expected 9 elements in sequence"},
      {"type rule flag of one", letter_with(R"(,"proTypeParts":{"body":{"overrides":{"keepTogether":1}}})"),
       "error: invalid type: integer `1`, expected a boolean"},
      {"type rule size as text", letter_with(R"(,"proTypeParts":{"body":{"overrides":{"sizePt":"12"}}})"),
       "error: invalid type: string \"12\", expected f32"},
      {"type rule negative size kept", letter_with(R"(,"proTypeParts":{"body":{"overrides":{"sizePt":-3}}})"),
       letter_written_with(R"(,"proTypeParts":{"body":{"overrides":{"sizePt":-3.0}}})")},
  });
}

}  // namespace
}  // namespace sorvel::model
