// The story family: outline sections and story blocks read by their `kind` tags, their parts,
// the enumeration words, the written forms with their omissions, and text trimmed of white space.
#include "model/story/story.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/pro_type_rule_readers.hpp"
#include "model/story/utf.hpp"
#include "tests/support/read_error.hpp"

namespace sorvel::model {
namespace {

using test_support::read_error;

// Reads and writes back compactly; the reader's message when it fails.
template <class T>
std::string round_trip(std::string_view text) {
  // The result holds either a record or a message, so `*r` is reached only after a successful
  // read. The "error: " prefix keeps a refusal apart from written JSON: a table can expect `{}`
  // for one row and a message for the next, and a read that wrongly fails shows its reason in the
  // mismatch.
  auto r = json::read_text<T>(text);
  return r ? json::write_compact(*r) : "error: " + r.error();
}

// Repeats one element n times with commas between, so `array_of(3, "null")` gives
// `[null,null,null]` and n = 0 gives `[]`. The element is pasted as raw JSON, so a text element
// must bring its own quotes.
std::string array_of(std::size_t n, const char* element) {
  std::string out = "[";
  // The comma goes before each element except the first, which leaves none before the closing
  // bracket. The `std::string(element)` is needed because two `const char*` operands cannot be
  // added.
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::string(element);
  return out + "]";
}

// Each null brings its own trailing comma, so the result is a piece to splice into the middle of
// an array: the caller must put another element after it. `nulls(2)` is `null,null,` and
// `nulls(0)` is empty.
std::string nulls(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "null,";
  return out;
}

// A positional run of n values: text at position 2, null elsewhere.
std::string run_array(std::size_t n) {
  // An n below 3 leaves out the text altogether. The length fixes the column expected in the
  // errors: n = 21 gives 2 brackets, 20 commas, 3 characters for `"t"` and 20 times 4 for the
  // nulls, 105 in all, and the error is expected at column 105, the closing bracket.
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::string(i == 2 ? "\"t\"" : "null");
  return out + "]";
}

// One row of a table. The tests walk such rows in a loop, so adding a case means adding a row and
// no new code.
struct Case {
  std::string name;
  // A plain function pointer: `read_error<T>` and `round_trip<T>` share this signature for
  // whatever T, so rows for different record types can sit in one table.
  std::string (*read)(std::string_view);
  // Owned text, because some rows join their input from pieces at run time. `read` gets a view
  // into it for the length of the call.
  std::string input;
  // What this holds depends on `read`. With `read_error` it is the message, empty on success; with
  // `round_trip` it is the compact JSON written back, or the message after "error: ".
  std::string expected;  // "" reads
};

// Messages are compared whole, position included, so changed wording or a changed column fails a
// row. In a record without a tag a wrong value is reported where it stands: the `1` of
// `isProtagonist` ends at column 42 of 43. In a tagged one the content is checked after the whole
// object has been taken in, so the null `labels` of a chapter is reported at its closing brace,
// column 64. A wrong tag is reported at once, as `"Chapter"` at column 17.
TEST(StoryReaders, FollowTheirKeyTables) {
  // The tag comes first and is not counted among the record's positions: after it stand 3 nulls,
  // the id, the title, 25 nulls and 2 lists, which makes the 32 elements of a chapter. The last
  // two places hold lists because null does not stand for a list here, as the row with null
  // `labels` shows for the keyed form.
  const std::string chapter32 = R"(["chapter",null,null,null,"c","T",)" + nulls(25) + "[],[]]";
  // Several rows stand as pairs around a limit. A count of 12.0 reads and 1.5 does not; an id of
  // blanks is refused while ` w ` is accepted, so blanks at the ends matter only when nothing else
  // is there. The version of a World source is checked before its ids: version 2 with two empty
  // ids reports the version. `array_of(6, "null")` fails at column 27, where the sixth value
  // starts, so that record takes five.
  const std::vector<Case> cases = {
      // Text runs and their positional form.
      {"run of 22 values", read_error<TextRun>, run_array(22), ""},
      {"run of 21 values", read_error<TextRun>, run_array(21),
       "invalid length 21, expected struct TextRun with 22 elements at line 1 column 105"},
      {"run of 15 values passes two defaulted positions", read_error<TextRun>, run_array(15),
       "invalid length 17, expected struct TextRun with 22 elements at line 1 column 75"},
      {"empty run array", read_error<TextRun>, "[]",
       "invalid length 2, expected struct TextRun with 22 elements at line 1 column 2"},
      {"run without text", read_error<TextRun>, R"({"bold":true})",
       "missing field `text` at line 1 column 13"},
      {"size given as text", read_error<TextRun>, R"({"text":"a","sizeEm":"1"})",
       "invalid type: string \"1\", expected f32 at line 1 column 24"},
      {"a string is no run", read_error<TextRun>, R"("a")",
       "invalid type: string \"a\", expected struct TextRun at line 1 column 3"},

      // Section and block tags.
      {"chapter tag in other case", read_error<Section>,
       R"({"kind":"Chapter","id":"c","title":"T","nodes":[]})",
       "unknown variant `Chapter`, expected one of `front_matter`, `chapter`, `back_matter`, "
       "`Part`, `Volume` at line 1 column 17"},
      {"chapter without nodes", read_error<Section>, R"({"kind":"chapter","id":"c","title":"T"})",
       "missing field `nodes` at line 1 column 39"},
      {"labels refuse null", read_error<Section>,
       R"({"kind":"chapter","id":"c","title":"T","labels":null,"nodes":[]})",
       "invalid type: null, expected a sequence at line 1 column 64"},
      {"chapter number beyond u32", read_error<Section>,
       R"({"kind":"chapter","id":"c","title":"T","chapterNumber":4294967296,"nodes":[]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 77"},
      {"positional chapter", read_error<Section>, chapter32, ""},
      {"front matter needs a role", read_error<Section>, R"({"kind":"front_matter","id":"f","nodes":[]})",
       "missing field `role` at line 1 column 43"},
      {"volumes nest", read_error<Section>,
       R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":"Volume","id":"w","title":"W","sections":[{"kind":"Part","id":"p","title":"P"}]}]})",
       ""},
      {"paragraph tag in other case", read_error<ContentNode>, R"({"kind":"Paragraph","id":"p","runs":[]})",
       "unknown variant `Paragraph`, expected one of `Playlist`, `ListeningCue`, `StoryDocument`, "
       "`paragraph`, `heading`, `scene_break`, `block_quote`, `image`, `Map`, `Verse`, "
       "`TextConversation`, `WrittenNote`, `SocialPost`, `List`, `Table`, `Footnote`, `Endnote`, "
       "`Epigraph`, `Letter`, `DiaryEntry`, `Flashback`, `DreamSequence`, `Excerpt`, `Song`, "
       "`Sign`, `Timeline`, `Redacted`, `CodeBlock`, `StatBlock`, `Recipe`, `NewsArticle` at line "
       "1 column 19"},
      {"block without kind", read_error<ContentNode>, R"({"id":"p","runs":[]})",
       "missing field `kind` at line 1 column 20"},

      // Parts of blocks and enumeration words.
      {"alignment word in other case", read_error<ContentNode>,
       R"({"kind":"paragraph","id":"p","runs":[],"alignment":"Left"})",
       "unknown variant `Left`, expected one of `left`, `center`, `right`, `justify` at line 1 "
       "column 58"},
      {"alignment as a one-key object", read_error<ContentNode>,
       R"({"kind":"Verse","id":"v","lines":[],"alignment":{"justify":null}})", ""},
      {"verse needs its alignment", read_error<ContentNode>, R"({"kind":"Verse","id":"v","lines":[]})",
       "missing field `alignment` at line 1 column 36"},
      {"heading level beyond u8", read_error<ContentNode>,
       R"({"kind":"heading","id":"h","level":256,"text":"t"})",
       "invalid value: integer `256`, expected u8 at line 1 column 50"},
      {"heading of six values", read_error<ContentNode>, R"(["heading","h",1,"t",null,null,null])",
       "invalid length 6, expected struct Heading with 7 elements at line 1 column 36"},
      {"list item as one empty list", read_error<ListItem>, "[[]]", ""},
      {"stat value must be text", read_error<StatEntry>, R"({"label":"HP","value":18})",
       "invalid type: integer `18`, expected a string at line 1 column 24"},
      {"redaction start below zero", read_error<RedactedRange>, R"({"start":-1,"end":2})",
       "invalid value: integer `-1`, expected usize at line 1 column 11"},
      {"redaction end with a fraction", read_error<RedactedRange>, R"({"start":1,"end":2.5})",
       "invalid type: floating point `2.5`, expected usize at line 1 column 20"},
      {"message flag as number", read_error<TextMessage>, R"({"sender":"a","text":"b","isProtagonist":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 42"},
      {"message of twelve values", read_error<TextMessage>,
       R"([{},null,null,null,null,null,null,null,null,null,"s","t"])",
       "invalid length 12, expected struct TextMessage with 13 elements at line 1 column 57"},
      {"social count with zero fraction", read_error<SocialPostComment>,
       R"({"id":"c","text":"t","likeCount":12.0})", ""},
      {"social count with a fraction", read_error<SocialPostComment>,
       R"({"id":"c","text":"t","likeCount":1.5})",
       "Social counts must be nonnegative safe integers at line 1 column 36"},
      {"social count beyond 2^53", read_error<SocialPostComment>,
       R"({"id":"c","text":"t","likeCount":9007199254740992})",
       "Social counts must be nonnegative safe integers at line 1 column 49"},
      {"presentation of six values", read_error<StoryBlockPresentation>, array_of(6, "null"),
       "trailing characters at line 1 column 27"},
      {"cue mode word", read_error<ListeningCuePresentation>, R"({"mode":"Margin"})",
       "unknown variant `Margin`, expected one of `inline`, `margin`, `reference`, `hidden` at "
       "line 1 column 16"},

      // The World source of a map page: its own keys only, then its checks.
      {"world source with a fourth key", read_error<WorldMapSource>,
       R"({"version":1,"worldId":"w","mapId":"m","x":1})",
       "unknown field `x`, expected one of `version`, `worldId`, `mapId` at line 1 column 42"},
      {"world source of version 2", read_error<WorldMapSource>, R"({"version":2,"worldId":"","mapId":""})",
       "This map page uses an unsupported World source version. at line 1 column 37"},
      {"world source id of blanks", read_error<WorldMapSource>,
       R"({"version":1,"worldId":"   ","mapId":"m"})",
       "A map page World source ID is empty, oversized or invalid. at line 1 column 41"},
      {"world source id with a tab", read_error<WorldMapSource>,
       R"({"version":1,"worldId":"w","mapId":"a\tb"})",
       "A map page World source ID is empty, oversized or invalid. at line 1 column 42"},
      {"world source id with outer blanks", read_error<WorldMapSource>,
       R"({"version":1,"worldId":" w ","mapId":"m"})", ""},
      // Objects placed on print pages.
      {"page object tag in other case", read_error<PrintPageObject>, R"({"kind":"Text","id":"t"})",
       "unknown variant `Text`, expected one of `text`, `image`, `source` at line 1 column 14"},
      {"page with a fraction", read_error<PrintPageObject>,
       R"({"kind":"source","id":"@folio","page":2.5,"x":0,"y":0,"scaleX":1,"scaleY":1})",
       "invalid type: floating point `2.5`, expected u32 at line 1 column 76"},
      {"image flag as number", read_error<PrintPageObject>,
       R"({"kind":"image","id":"i","page":1,"assetId":"a","x":0,"y":0,"width":1,"height":1,"behind":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 92"},
      {"positional text frame of 13", read_error<PrintPageObject>,
       R"(["text","t",1,null,"ch1",null,[],10,2,"over",false,0,0,1])",
       "invalid length 13, expected struct variant PrintPageObject::Text with 14 elements at "
       "line 1 column 57"},
      {"world source id of 257 bytes", read_error<WorldMapSource>,
       R"({"version":1,"worldId":")" + std::string(257, 'a') + R"(","mapId":"m"})",
       "A map page World source ID is empty, oversized or invalid. at line 1 column 295"},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT lets the loop go on, so one run lists all the failing rows. The
    // name and the input are added because the loop gives the same source line for each row.
    EXPECT_EQ(c.read(c.input), c.expected) << c.name << "\n  input: " << c.input;
  }
}

// Inputs are written with keys out of order, extra nulls or empty lists, and the expected text
// shows what the writer makes of them: keys in the record's own order and the object form even
// when the input was an array. A change to an omission rule changes the saved text and shows up
// here.
TEST(StoryWriters, LeaveOutWhatTheirRecordsOmit) {
  // Omission is decided field by field, not by type. A chapter drops its empty `labels` but keeps
  // its empty `nodes`; a run drops a null `italic` but keeps a false `bold`; a layout writes its
  // absent values as null where a run leaves them out. Numbers held as floats gain a fraction, so
  // `12` comes back as `12.0`, while an integer such as `partNumber` stays `7`.
  const std::vector<Case> cases = {
      {"minimal chapter", round_trip<Section>,
       R"({"nodes":[],"labels":[],"title":"T","id":"c","kind":"chapter","subtitle":null})",
       R"({"kind":"chapter","id":"c","title":"T","nodes":[]})"},
      {"heading keeps its four keys", round_trip<ContentNode>,
       R"({"kind":"heading","id":"h","level":2,"text":"t"})",
       R"({"kind":"heading","id":"h","level":2,"text":"t"})"},
      {"run keeps false and drops null", round_trip<TextRun>,
       R"({"text":"a","bold":false,"italic":null,"sizePt":12})",
       R"({"text":"a","bold":false,"sizePt":12.0})"},
      {"layout writes absent values as null", round_trip<ParagraphLayout>, "{}",
       R"({"firstLineIndentEm":null,"styleName":null})"},
      {"binding with neither key", round_trip<ProTypeBinding>, "[]", "{}"},
      {"message parts in key order", round_trip<TextMessage>,
       R"({"proTypeParts":{"speaker":{"style":"b"},"message":{"style":"a"}},"sender":"s","text":"t","isProtagonist":false})",
       R"({"proTypeParts":{"message":{"style":"a"},"speaker":{"style":"b"}},"sender":"s","text":"t","isProtagonist":false})"},
      {"empty message parts are left out", round_trip<TextMessage>,
       R"({"proTypeParts":{},"sender":"s","text":"t","isProtagonist":true})",
       R"({"sender":"s","text":"t","isProtagonist":true})"},
      {"letter leaves out empty lists", round_trip<ContentNode>,
       R"({"kind":"Letter","attachments":[],"thread":[],"id":"l","letterType":"x","runs":[]})",
       R"({"kind":"Letter","id":"l","letterType":"x","runs":[]})"},
      {"playlist writes its defaults", round_trip<ContentNode>, R"({"kind":"Playlist","id":"p"})",
       R"({"kind":"Playlist","id":"p","schemaRevision":1,"layout":"liner_notes","tracks":[],)"
       R"("groups":[],"destinations":[],"print":{"visible":true,"showNotes":true,)"
       R"("showArtwork":false,"qrDestinationIds":[]},"ebook":{"visible":true,"showNotes":true,)"
       R"("showArtwork":false,"qrDestinationIds":[]}})"},
      {"cue presentation defaults to inline", round_trip<ContentNode>,
       R"({"kind":"ListeningCue","id":"c","playlistId":"p","print":{},"ebook":{"mode":"hidden"}})",
       R"({"kind":"ListeningCue","id":"c","schemaRevision":1,"playlistId":"p",)"
       R"("print":{"mode":"inline","showQr":false},"ebook":{"mode":"hidden","showQr":false}})"},
      {"document writes runs and drops empty lists", round_trip<ContentNode>,
       R"({"kind":"StoryDocument","id":"d","variant":"v","fields":[],"title":null})",
       R"({"kind":"StoryDocument","id":"d","variant":"v","runs":[]})"},
      {"text frame writes its absent reading point as null", round_trip<PrintPageObject>,
       R"({"kind":"text","id":"t","page":3,"readingSection":"ch1","runs":[],"sizePt":10,"paddingPt":2,"wrap":"inline","x":0.25,"y":0.5,"width":0.5,"height":0.25})",
       R"({"kind":"text","id":"t","page":3,"readingSection":"ch1","readingAfter":null,"runs":[],)"
       R"("sizePt":10.0,"paddingPt":2.0,"wrap":"inline","locked":false,"x":0.25,"y":0.5,)"
       R"("width":0.5,"height":0.25})"},
      {"item adjustment leaves out absent anchor and layer", round_trip<PrintPageObject>,
       R"({"kind":"source","id":"@header","page":1,"anchor":null,"x":0,"y":0.5,"scaleX":1,"scaleY":2,"layer":null})",
       R"({"kind":"source","id":"@header","page":1,"x":0.0,"y":0.5,"scaleX":1.0,"scaleY":2.0})"},
      {"positional section with tag first", round_trip<Section>, R"(["Part","p","P",null,null,7])",
       R"({"kind":"Part","id":"p","title":"P","partNumber":7})"},
  };
  for (const auto& c : cases) {
    // The expected text is compared as a string, not as parsed JSON, so the order of keys and the
    // form of numbers count too.
    EXPECT_EQ(c.read(c.input), c.expected) << c.name;
  }
}

// Pins both sides of the reader's limit on nesting: the deepest chain of volumes that still reads,
// and the next one, which must come back as an error and not exhaust the stack.
TEST(StoryReaders, VolumesNestWithinTheDepthLimit) {
  // Builds a chain of volumes, each the single section of the one around it, the innermost with an
  // empty list. The keys stand in the order the writer uses and no optional key is given, so the
  // same text can serve as input and as expected output.
  auto nested = [](int depth) {
    std::string text;
    // Each piece ends inside an open `sections` list, so the next volume lands in it. The second
    // loop must run the same number of times to close list and object in turn: `nested(1)` is
    // `{"kind":"Volume","id":"v","title":"V","sections":[]}`.
    for (int i = 0; i < depth; ++i) text += R"({"kind":"Volume","id":"v","title":"V","sections":[)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
  };
  // Each volume opens an object and a list: 63 volumes use 126 of the 127 levels.
  auto deep = json::read_text<Section>(nested(63));
  // ASSERT, because the next line dereferences the result, which holds no record after a failed
  // read.
  ASSERT_TRUE(deep) << deep.error();
  EXPECT_EQ(json::write_compact(*deep), nested(63));
  // One volume more would open 64 times 2 = 128 levels, one past the limit of 127.
  const std::string too_deep = read_error<Section>(nested(64));
  // `rfind` with position 0 can match only at the very start, so this is a prefix test. The
  // position that follows in the message is left open.
  EXPECT_EQ(too_deep.rfind("recursion limit exceeded", 0), 0u) << too_deep;
}

// Reads a chapter from text, turns it into a JSON value and reads that again. Since text and
// values are read along different paths, a field that one of them dropped or converted differently
// would make the two records unequal.
TEST(StoryReaders, TextAndValuePathsAgree) {
  // The sample mixes what the paths could treat differently: blocks chosen by tag inside a section
  // chosen by tag, lists of records without tags, an enumeration word, a flag and a count.
  const char* text = R"({"kind":"chapter","id":"c","title":"T","nodes":[{"kind":"TextConversation","id":"t",)"
                     R"("messages":[{"sender":"a","text":"b","isProtagonist":true,"status":"read"}]},)"
                     R"({"kind":"SocialPost","id":"s","likeCount":3,"comments":[{"id":"x","text":"y"}]}]})";
  auto from_text = json::read_text<Section>(text);
  ASSERT_TRUE(from_text) << from_text.error();
  // The value is made from the record just read and not by parsing the text again, so this step
  // covers `to_value` as well as `read_value`.
  auto from_value = json::read_value<Section>(json::to_value(*from_text));
  ASSERT_TRUE(from_value) << from_value.error();
  // Compares the records themselves, so a field that the writers leave out would still count.
  EXPECT_TRUE(*from_value == *from_text);
}

// The three forms agree on keys; 32-bit sizes are shortest in text and widened in the value
// form, and a size that is not finite keeps its key with null.
TEST(StoryWriters, FloatFormsOfTheThreeOutputs) {
  // The block is filled in by hand because JSON has no way to write a NaN, so no input text could
  // lead to this state.
  Paragraph p;
  p.id = "p";
  // 0.1 has no exact 32-bit form. The text writer gives the shortest digits that lead back to the
  // same float, `0.1`; the value form holds a 64-bit number, in which the same float shows as
  // `0.10000000149011612`.
  p.space_before_em = 0.1f;
  p.space_after_em = 2.0f;
  // A size that is set but not finite differs from one that is not set: this key is expected with
  // null, while sizes never assigned, such as the run's `sizePt`, do not appear at all.
  p.line_height_multiplier = std::numeric_limits<float>::quiet_NaN();
  p.alignment = TextAlignment::center;
  TextRun run;
  run.text = "a";
  run.size_em = 0.8f;
  // The run is copied into the list here, so its fields must be set before this line.
  p.runs.push_back(run);
  // Held as a content node, the block is written with its `kind`, which is not a field set above.
  // A record written by itself has no tag, as the `SocialPostBlock` rows further down show. The
  // node is a copy, so later changes to `p` would not reach it.
  const ContentNode node = p;
  // Direct writing follows the order of the record, with the tag first.
  EXPECT_EQ(json::write_compact(node),
            R"({"kind":"paragraph","id":"p","runs":[{"text":"a","sizeEm":0.8}],"alignment":"center",)"
            R"("spaceBeforeEm":0.1,"spaceAfterEm":2.0,"lineHeightMultiplier":null})");
  // Going through a value sorts the keys by name, at the top level and inside the run, where
  // `sizeEm` now comes before `text`. The widened digits appear here too.
  EXPECT_EQ(json::write_compact(json::to_value(node)),
            R"({"alignment":"center","id":"p","kind":"paragraph","lineHeightMultiplier":null,)"
            R"("runs":[{"sizeEm":0.800000011920929,"text":"a"}],"spaceAfterEm":2.0,)"
            R"("spaceBeforeEm":0.10000000149011612})");
  // The pretty form has the key order and the short floats of the compact one, and adds two spaces
  // per level and a space after each colon.
  EXPECT_EQ(json::write_pretty(node),
            "{\n  \"kind\": \"paragraph\",\n  \"id\": \"p\",\n  \"runs\": [\n    {\n      \"text\": \"a\",\n"
            "      \"sizeEm\": 0.8\n    }\n  ],\n  \"alignment\": \"center\",\n  \"spaceBeforeEm\": 0.1,\n"
            "  \"spaceAfterEm\": 2.0,\n  \"lineHeightMultiplier\": null\n}");
}

// In the positional form, fields that may be left out at the end differ by record: a missing
// element is reported at the first field that cannot be.
TEST(StoryReaders, PositionalFormsStopAtTheFirstFieldWithoutDefault) {
  // The length in these messages is not the number of elements given but the index, counted from
  // 0, of the first missing field without a default. A post of 2 lacks index 2 and 3, which may be
  // missing, and stops at its id at index 4, hence "length 4". A chapter of 18 passes 18, 19 and
  // 20 and stops at 21. Moving a field or giving it a default shifts these numbers.
  const std::vector<Case> cases = {
      {"post of 5 reads", round_trip<SocialPostBlock>, R"([null,[],null,null,"x"])",
       R"({"id":"x","runs":[]})"},
      {"post of 4", round_trip<SocialPostBlock>, "[null,[],null,null]",
       "error: invalid length 4, expected struct SocialPostBlock with 20 elements at line 1 column 19"},
      {"post of 2", round_trip<SocialPostBlock>, "[null,[]]",
       "error: invalid length 4, expected struct SocialPostBlock with 20 elements at line 1 column 9"},
      {"timeline of 3", round_trip<TimelineBlock>, "[null,null,null]",
       "error: invalid length 4, expected struct TimelineBlock with 6 elements at line 1 column 16"},
      {"timeline of 5", round_trip<TimelineBlock>, R"([null,null,null,null,"t"])",
       "error: invalid length 5, expected struct TimelineBlock with 6 elements at line 1 column 25"},
      {"timeline entry of 2", round_trip<TimelineEntry>, R"([null,null])",
       "error: invalid length 5, expected struct TimelineEntry with 7 elements at line 1 column 11"},
      {"map of 0", round_trip<MapNode>, "[]",
       "error: invalid length 1, expected struct MapNode with 19 elements at line 1 column 2"},
      {"map of 3", round_trip<MapNode>, R"([null,null,"m"])",
       "error: invalid length 3, expected struct MapNode with 19 elements at line 1 column 15"},
      {"comment of 6", round_trip<SocialPostComment>, R"([null,null,null,null,null,"c"])",
       "error: invalid length 9, expected struct SocialPostComment with 10 elements at line 1 column 30"},
      {"comment of 3", round_trip<SocialPostComment>, R"([null,null,null])",
       "error: invalid length 5, expected struct SocialPostComment with 10 elements at line 1 column 16"},
      {"empty scene plan", round_trip<ScenePlan>, "[]", "{}"},
      {"chapter of 3", round_trip<Chapter>, "[null,null,null]",
       "error: invalid length 3, expected struct Chapter with 32 elements at line 1 column 16"},
      {"chapter of 5", round_trip<Chapter>, R"([null,null,null,"c","T"])",
       "error: invalid length 6, expected struct Chapter with 32 elements at line 1 column 24"},
      {"chapter of 18", round_trip<Chapter>, R"([null,null,null,"c","T",)" + nulls(12) + "null]",
       "error: invalid length 21, expected struct Chapter with 32 elements at line 1 column 89"},
      {"sign of 3", round_trip<SignBlock>, R"(["s","t","x"])",
       "error: invalid length 3, expected struct SignBlock with 4 elements at line 1 column 13"},
  };
  // Both outcomes go through the same comparison: a short form that reads is expected as written
  // JSON, one that does not as the prefixed message.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.name;
}

// The music records may end their positional form after their last required field; the
// missing trailing fields take their defaults and are not written back.
TEST(StoryReaders, MusicListsMayEndAfterTheirRequiredFields) {
  // The settings a playlist block takes for print and for ebook when neither is given. Both are
  // written out in full, so this text appears twice in each expected block.
  const std::string shown = R"({"visible":true,"showNotes":true,"showArtwork":false,"qrDestinationIds":[]})";
  // The cue's counterpart, again written for print and for ebook. It has its own keys, `mode` and
  // `showQr`, so the two texts cannot stand in for each other.
  const std::string inline_cue = R"({"mode":"inline","showQr":false})";
  // Defaults come back in two ways. A track given only its id is written with `title` and `artist`
  // as empty text, and a block with `schemaRevision` 1, while an absent version, note or label is
  // left out. A cue given only its id reports length 2, since the revision at index 1 has a
  // default and the playlist id at index 2 has none. Too many elements are refused as well: the
  // block of 11 has one more than its record's 10 fields.
  const std::vector<Case> cases = {
      {"block of its id", round_trip<PlaylistBlock>, R"(["x"])",
       R"({"id":"x","schemaRevision":1,"layout":"liner_notes","tracks":[],"groups":[],"destinations":[],)"
       R"("print":)" + shown + R"(,"ebook":)" + shown + "}"},
      {"block up to its title", round_trip<PlaylistBlock>, R"(["x",1,"Songs"])",
       R"({"id":"x","schemaRevision":1,"title":"Songs","layout":"liner_notes","tracks":[],"groups":[],)"
       R"("destinations":[],"print":)" + shown + R"(,"ebook":)" + shown + "}"},
      // In a book the block is read from its buffered content, which counts the elements.
      {"block of 11", round_trip<ContentNode>, R"(["Playlist","x",1,null,null,"mixtape",[],[],[],{},{},null])",
       "error: invalid length 11, expected 10 elements in sequence at line 1 column 58"},
      {"track of its id", round_trip<PlaylistTrack>, R"(["t"])", R"({"id":"t","title":"","artist":""})"},
      {"track up to its version", round_trip<PlaylistTrack>, R"(["t","T","A","live"])",
       R"({"id":"t","title":"T","artist":"A","version":"live"})"},
      {"track up to its chapter", round_trip<PlaylistTrack>, R"(["t","T","A",null,"n","g","c"])",
       R"({"id":"t","title":"T","artist":"A","note":"n","groupId":"g","chapterId":"c"})"},
      {"group of id and title", round_trip<PlaylistGroup>, R"(["g","T"])", R"({"id":"g","title":"T"})"},
      {"group of its id", round_trip<PlaylistGroup>, R"(["g"])",
       "error: invalid length 1, expected struct PlaylistGroup with 3 elements at line 1 column 5"},
      {"cue up to its playlist", round_trip<ListeningCueBlock>, R"(["c",1,"p"])",
       R"({"id":"c","schemaRevision":1,"playlistId":"p","print":)" + inline_cue + R"(,"ebook":)" +
           inline_cue + "}"},
      {"cue up to its track", round_trip<ListeningCueBlock>, R"(["c",1,"p","t"])",
       R"({"id":"c","schemaRevision":1,"playlistId":"p","trackId":"t","print":)" + inline_cue +
           R"(,"ebook":)" + inline_cue + "}"},
      {"cue of its id", round_trip<ListeningCueBlock>, R"(["c"])",
       "error: invalid length 2, expected struct ListeningCueBlock with 7 elements at line 1 column 5"},
      {"destination of id and url", round_trip<MusicDestination>, R"(["d","https://x"])",
       R"({"id":"d","url":"https://x"})"},
      {"destination up to its label", round_trip<MusicDestination>, R"(["d","https://x","Listen"])",
       R"({"id":"d","url":"https://x","label":"Listen"})"},
      {"destination of its id", round_trip<MusicDestination>, R"(["d"])",
       "error: invalid length 1, expected struct MusicDestination with 4 elements at line 1 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.name;
  // A book reads its blocks from a parsed value: the short forms read there too.
  EXPECT_EQ(test_support::value_error<ContentNode>(R"(["Playlist","x"])"), "");
  // The tag takes the first place here too, so the cue itself gets `"c",1,"p"` and ends at its
  // last required field. An empty string from `value_error` means the value was read.
  EXPECT_EQ(test_support::value_error<ContentNode>(R"(["ListeningCue","c",1,"p"])"), "");
  // All eight places of a track, the last one an empty list: a full array must read as well as a
  // short one.
  EXPECT_EQ(test_support::value_error<PlaylistTrack>(R"(["t","T","A",null,null,null,null,[]])"), "");
  EXPECT_EQ(test_support::value_error<PlaylistGroup>(R"(["g","T"])"), "");
  // The bare word `u` is accepted as the url, so reading does not check the form of an address.
  EXPECT_EQ(test_support::value_error<MusicDestination>(R"(["d","u"])"), "");
}

// The written documents, articles and passage blocks have no short positional form: their arrays
// hold every field, their required keys are named when missing, and a key of a neighbouring record
// is skipped and not written back.
TEST(StoryReaders, DocumentBlocksHoldEveryPositionAndTheirOwnKeys) {
  // This and the next two are arrays without their closing bracket, so that rows can end them at
  // different lengths. After the tag this one holds 11 elements, with the id `d` at index 8;
  // adding `,null]` makes the full 12.
  const std::string diary = R"(["DiaryEntry",null,null,null,null,[],[],null,null,"d",null,[])";
  // Ten elements after the tag, one short of a note's 11. The missing last one is `noteStyle`,
  // which is required, so the row that completes the array gives it text and not null.
  const std::string note = R"(["WrittenNote",null,null,null,[],[],null,null,"w",[],null)";
  // Twelve elements after the tag, with the id and the headline at index 8 and 9. The thirteenth
  // is the list of runs, which the full row adds as `[]`.
  const std::string news = R"(["NewsArticle",null,null,null,null,null,null,null,null,"n","h",null,null)";
  // A last element must be present even when it is only null: the diary of 11 fails although its
  // twelfth value may be null. Arrays that are too short name the record and its length, those
  // that are too long only the number of elements expected. Key names are matched with their case,
  // so `Headline` is skipped like a foreign key and the error then reports `headline` as missing.
  // An empty label is kept where an absent one would be left out.
  const std::vector<Case> cases = {
      {"diary of 12", round_trip<ContentNode>, diary + ",null]", R"({"kind":"DiaryEntry","id":"d","runs":[]})"},
      {"diary of 11", round_trip<ContentNode>, diary + "]",
       "error: invalid length 11, expected struct DiaryEntryBlock with 12 elements at line 1 column 62"},
      {"diary of 13", round_trip<ContentNode>, diary + ",null,null]",
       "error: invalid length 13, expected 12 elements in sequence at line 1 column 72"},
      {"diary names its id first", round_trip<ContentNode>, R"({"kind":"DiaryEntry"})",
       "error: missing field `id` at line 1 column 21"},
      {"diary skips a note's style", round_trip<ContentNode>,
       R"({"kind":"DiaryEntry","id":"d","runs":[],"noteStyle":"lined","date":null,"annotations":[]})",
       R"({"kind":"DiaryEntry","id":"d","runs":[]})"},
      {"note of 11", round_trip<ContentNode>, note + R"(,"x"])",
       R"({"kind":"WrittenNote","id":"w","runs":[],"noteStyle":"x"})"},
      {"note of 10", round_trip<ContentNode>, note + "]",
       "error: invalid length 10, expected struct WrittenNote with 11 elements at line 1 column 58"},
      {"note without its style", round_trip<ContentNode>, R"({"kind":"WrittenNote","id":"w","runs":[]})",
       "error: missing field `noteStyle` at line 1 column 41"},
      {"note skips a diary's paper and mood", round_trip<ContentNode>,
       R"({"kind":"WrittenNote","id":"w","runs":[],"noteStyle":"","paperStyle":"grid","mood":"m"})",
       R"({"kind":"WrittenNote","id":"w","runs":[],"noteStyle":""})"},
      {"article of 13", round_trip<ContentNode>, news + ",[]]",
       R"({"kind":"NewsArticle","id":"n","headline":"h","runs":[]})"},
      {"article of 12", round_trip<ContentNode>, news + "]",
       "error: invalid length 12, expected struct NewsArticleBlock with 13 elements at line 1 column 73"},
      {"headline key in other case", round_trip<ContentNode>,
       R"({"kind":"NewsArticle","id":"n","Headline":"h","runs":[]})",
       "error: missing field `headline` at line 1 column 56"},
      {"headline given null", round_trip<ContentNode>, R"({"kind":"NewsArticle","id":"n","headline":null,"runs":[]})",
       "error: invalid type: null, expected a string at line 1 column 57"},
      {"excerpt of 5", round_trip<ContentNode>, R"(["Excerpt","e",[],null,null,null])",
       "error: invalid length 5, expected 4 elements in sequence at line 1 column 33"},
      {"flashback keeps an empty label", round_trip<ContentNode>,
       R"({"kind":"Flashback","id":"f","runs":[],"label":""})",
       R"({"kind":"Flashback","id":"f","runs":[],"label":""})"},
      {"recipe of 4", round_trip<ContentNode>, R"(["Recipe","r",null,[],[]])",
       R"({"kind":"Recipe","id":"r","ingredients":[],"steps":[]})"},
      {"recipe of 3", round_trip<ContentNode>, R"(["Recipe","r",null,[]])",
       "error: invalid length 3, expected struct RecipeBlock with 4 elements at line 1 column 22"},
      {"recipe without steps", round_trip<ContentNode>, R"({"kind":"Recipe","id":"r","ingredients":[]})",
       "error: missing field `steps` at line 1 column 43"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.name;
}

// A number beyond the 32-bit range is refused on both paths, a page object's position as a
// paragraph's optional spacing: kept as an infinity it would be saved as null and lost.
TEST(StoryReaders, NumbersBeyondTheFloatRange) {
  // 1e39 is an ordinary 64-bit number but lies beyond the largest 32-bit one, about 3.4028235e38.
  // Parsing therefore succeeds and the refusal has to come where the value is narrowed to a float.
  const std::string frame =
      R"({"kind":"image","id":"i","page":1,"assetId":"a","x":1e39,"y":0,"width":1,"height":1,"behind":false})";
  const std::string text_error = read_error<PrintPageObject>(frame);
  // Tests the start of the message only, leaving the column number itself open.
  EXPECT_EQ(text_error.rfind("number out of range at line 1 column", 0), 0u) << text_error;
  auto value = json::parse(frame);
  // The value must exist before it is dereferenced below. It also shows that the parser takes the
  // number, so the failure that follows belongs to the record reader.
  ASSERT_TRUE(value);
  auto from_value = json::read_value<PrintPageObject>(*value);
  ASSERT_FALSE(from_value);
  // A parsed value no longer knows where it stood in the text, so this path gives the bare
  // message, without line and column.
  EXPECT_EQ(from_value.error(), "number out of range");
  // The same check for the other kinds of page object: a negative number, so that the lower end of
  // the range is covered, and 3.5e38, which is only just too large.
  for (
      const char* other :
      {R"({"kind":"text","id":"t","page":1,"readingSection":"s","runs":[],"sizePt":-1e39,"paddingPt":0,"wrap":"w","x":0,"y":0,"width":1,"height":1})",
       R"({"kind":"source","id":"s","page":1,"x":0,"y":0,"scaleX":1,"scaleY":3.5e38})"}) {
    auto v = json::parse(other);
    ASSERT_TRUE(v);
    auto r = json::read_value<PrintPageObject>(*v);
    EXPECT_FALSE(r) << other;
    // The error may be asked for only when there is one. EXPECT above does not stop the test, so
    // without this guard an unexpected success would go on to read an error that is not there.
    if (!r) {
      EXPECT_EQ(r.error(), "number out of range");
    }
  }
  // The largest 32-bit value still reads.
  auto largest = json::parse(
      R"({"kind":"source","id":"s","page":1,"x":0,"y":0,"scaleX":1,"scaleY":3.4028234663852886e38})");
  // The counterpart of the 3.5e38 above: the bound itself belongs to the range, so a check that
  // refused the limit along with what lies past it would fail here.
  EXPECT_TRUE(json::read_value<PrintPageObject>(*largest));
  // `spaceBeforeEm` may be absent, unlike the positions above, and sits in a block chosen by its
  // tag. A number too large must be an error here as well and not count as a missing value.
  auto paragraph = json::parse(R"({"kind":"paragraph","id":"p","runs":[],"spaceBeforeEm":1e39})");
  auto read = json::read_value<ContentNode>(*paragraph);
  // An unexpected success turns into the word "read", which cannot equal the message, so the
  // comparison fails without touching an error that does not exist.
  EXPECT_EQ(read ? "read" : read.error(), "number out of range");
}

// An optional 32-bit size past the float range is refused from text as from a parsed value, a
// run's size as a style rule's: kept as an infinity it would be saved as null and lost.
TEST(StoryReaders, OptionalSizesBeyondTheFloatRangeAreRefused) {
  // A keyed size, a negative one and a size inside the positional form, since each must reach the
  // same range check.
  for (
      const char* text :
      {R"({"text":"a","sizePt":1e39})", R"({"text":"a","sizeEm":-1e39})",
       R"([null,null,"a",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,1e39,null])"}) {
    const std::string error = read_error<TextRun>(text);
    // Cuts the position off, so inputs of different lengths share one expected message. If there
    // is no position, `find` returns `npos` and `substr` keeps the whole string; an empty string
    // from a successful read therefore still fails the comparison.
    EXPECT_EQ(error.substr(0, error.find(" at line ")), "number out of range") << text;
    // The value path must give the same words with nothing to cut off.
    EXPECT_EQ(json::read_value<TextRun>(json::parse(text).value()).error(), "number out of range") << text;
  }
  // The same three shapes for a style rule, whose third position is a size: keyed, negative and
  // positional.
  for (const char* text : {R"({"sizePt":3.5e38})", R"({"firstLineIndentEm":-1e39})", R"([null,null,1e39])"}) {
    const std::string error = read_error<ProTypeRule>(text);
    EXPECT_EQ(error.substr(0, error.find(" at line ")), "number out of range") << text;
    EXPECT_EQ(json::read_value<ProTypeRule>(json::parse(text).value()).error(), "number out of range")
        << text;
    // Wraps the rule as the single entry of a map from style name to rule, since the map has a
    // reader of its own that must refuse the number too.
    const auto styles = json::parse(std::string(R"({"body":)") + text + "}").value();
    // The message of the rule is expected unchanged, without the name of the style it came from.
    EXPECT_EQ(read_pro_type_rule_map_from_value(styles).error(), "number out of range") << text;
  }
  // The largest 32-bit value still reads; past even the 64-bit range the number reader refuses.
  EXPECT_EQ(json::read_text<TextRun>(R"({"text":"a","sizePt":3.4028234663852886e38})")->size_pt,
            std::numeric_limits<float>::max());
  // 1e400 does not fit a 64-bit number either, so it fails before any narrowing to a float. Only
  // the refusal is checked, not its wording.
  EXPECT_FALSE(json::read_text<TextRun>(R"({"text":"a","sizePt":1e400})"));
}

// White space as Unicode counts it leaves both ends; a lead byte takes its following bytes
// whatever they are, when there are enough of them, so the spaces it swallows stay.
TEST(StoryText, TrimTakesUnicodeWhiteSpaceFromBothEnds) {
  // The two rows with `\xe3` differ by one space. That byte opens a sequence of three: with two
  // spaces after it, it takes both, and nothing is left to trim; with one space it cannot, so it
  // stands alone and the space goes. The controls `\x1f` and `\x7f` are not white space, so they
  // stay and shield the spaces next to them. Spaces between letters stay as well.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  a b  ", "a b"},
      {"\u3000\u00a0word\u2028\u205f", "word"},
      {"x\u0085", "x"},
      {"\x1f x \x7f", "\x1f x \x7f"},
      {"a \xe3  ", "a \xe3  "},
      {"a \xe3 ", "a \xe3"},  // too near the end to take two bytes
      {"ab\xc3", "ab\xc3"},
  };
  // The views are compared by content, so the test does not depend on where the trimmed text is
  // stored.
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(utf::trim(text), trimmed) << text;
}

}  // namespace
}  // namespace sorvel::model
