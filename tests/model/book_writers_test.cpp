// The written forms of the book model: key order, the keys left out when absent or empty, the
// float forms of the two text outputs and of the value form, and the enumeration words read
// back from parsed values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "json/stored_text.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "model/style/readers/design_readers.hpp"
#include "tests/support/files.hpp"
#include "tests/support/read_error.hpp"

namespace sorvel::model {
namespace {

// Read from text (every key given, some null or empty), written back compactly.
template <class T>
std::string compact(std::string_view text) {
  // A failed read comes back as text with "error: " in front, so a row whose input no longer reads
  // shows the reader's message in its comparison instead of dereferencing an empty result.
  auto r = json::read_text<T>(text);
  return r ? json::write_compact(*r) : "error: " + r.error();
}

// The same record in the value form, printed compactly (keys in byte order, floats widened).
template <class T>
std::string as_value(std::string_view text) {
  // The value form holds a 32-bit float as a 64-bit number, so 0.1 in the input prints here as
  // 0.10000000149011612, while compact() prints the same field as 0.1. Rows that use this helper
  // must expect the widened digits.
  auto r = json::read_text<T>(text);
  return r ? json::write_compact(json::to_value(*r)) : "error: " + r.error();
}

using test_support::value_error;

// Returns the reader's message, or an empty string when the text was accepted. A row with "" as
// its expected value therefore states that the input must read without error, not that it yields
// nothing.
template <class T>
std::string text_error(std::string_view text) {
  auto r = json::read_text<T>(text);
  return r ? std::string() : r.error();
}

// One row of a table test. `expected` is compared with whatever `run` returns, which is written
// JSON for compact and as_value and an error message for text_error and value_error, so one table
// can mix both sorts.
struct Case {
  const char* name;
  // A plain function pointer, which lets each row name a template instance such as
  // compact<Section>. The view it receives points into the row's own `input`, which outlives the
  // call.
  std::string (*run)(std::string_view);
  std::string input;
  std::string expected;
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The row name
// and input are added to the message because each row fails at this same source line.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.run(c.input), c.expected) << c.name << "\n  input: " << c.input;
}

// The inputs give their keys in shuffled order on purpose: the output must come from the record's
// own order, not from the order read. In the text forms `kind` leads, and a chapter's povId comes
// even before its id. The value form sorts by bytes instead, so there chapterDesignId and id come
// before kind.
TEST(SectionWriter, KindFirstThenTheVariantsKeys) {
  // What decides whether an optional key is written is whether it was given, not its value:
  // chapterNumber 0 and numbered false both stay, as does an empty scenePlans object, while
  // openerBackgroundOpacity given as null reads as absent and is left out. The width 50 gains ".0"
  // because the field is a float.
  run({
      {"part", compact<Section>, R"({"title":"One","id":"p1","kind":"Part"})",
       R"({"kind":"Part","id":"p1","title":"One"})"},
      {"volume in a volume", compact<Section>,
       R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":"Volume","id":"w","title":"W","sections":[]}]})",
       R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":"Volume","id":"w","title":"W","sections":[]}]})"},
      {"chapter keys before id", compact<Section>,
       R"({"kind":"chapter","id":"c","title":"T","nodes":[],"povId":"p","labels":["x"],"numbered":false,"chapterNumber":0})",
       R"({"kind":"chapter","povId":"p","id":"c","title":"T","chapterNumber":0,"numbered":false,"labels":["x"],"nodes":[]})"},
      {"chapter floats", compact<Section>,
       R"({"kind":"chapter","id":"c","title":"T","headerImageWidthPct":50,"openerBackgroundOpacity":null,"nodes":[]})",
       R"({"kind":"chapter","id":"c","title":"T","headerImageWidthPct":50.0,"nodes":[]})"},
      {"empty scene plans stay", compact<Section>,
       R"({"kind":"chapter","id":"c","title":"T","scenePlans":{},"nodes":[]})",
       R"({"kind":"chapter","id":"c","title":"T","scenePlans":{},"nodes":[]})"},
      {"front matter with no nodes", compact<Section>,
       R"({"kind":"front_matter","id":"f","role":"r","nodes":[]})",
       R"({"kind":"front_matter","id":"f","role":"r","nodes":[]})"},
      {"back matter shared block before nodes", compact<Section>,
       R"({"kind":"back_matter","nodes":[],"sharedBlockId":"s","beginOn":"recto","id":"b","role":"r"})",
       R"({"kind":"back_matter","id":"b","role":"r","beginOn":"recto","sharedBlockId":"s","nodes":[]})"},
      {"chapter as a value", as_value<Section>,
       R"({"kind":"chapter","povId":"p","chapterDesignId":"d","id":"c","title":"T","nodes":[]})",
       R"({"chapterDesignId":"d","id":"c","kind":"chapter","nodes":[],"povId":"p","title":"T"})"},
  });
  // Pretty text: kind on the second line, two spaces in.
  auto part = json::read_text<Section>(R"({"kind":"Part","id":"p","title":"P"})");
  // The whole text is compared, which also pins that nothing follows the closing brace, not even a
  // line break.
  EXPECT_EQ(json::write_pretty(*part), "{\n  \"kind\": \"Part\",\n  \"id\": \"p\",\n  \"title\": \"P\"\n}");
}

TEST(ContentNodeWriter, KeysOfThePlainBlocks) {
  // An absent list and an empty one are different states for a heading's runs: without the key
  // none is written, and with [] it is written as []. A paragraph layout has two keys that are
  // written as null when nothing was given, firstLineIndentEm and styleName, so a layout holding
  // just dropCapLines 0 still prints three keys.
  run({
      {"paragraph with id and runs", compact<ContentNode>, R"({"runs":[],"id":"p","kind":"paragraph"})",
       R"({"kind":"paragraph","id":"p","runs":[]})"},
      {"paragraph layout and direction first", compact<ContentNode>,
       R"({"kind":"paragraph","id":"p","runs":[],"textDirection":"rtl","proLayout":{"dropCapLines":0}})",
       R"({"kind":"paragraph","proLayout":{"dropCapLines":0,"firstLineIndentEm":null,"styleName":null},"textDirection":"rtl","id":"p","runs":[]})"},
      {"image with nothing optional", compact<ContentNode>, R"({"kind":"image","assetId":"a","id":"i"})",
       R"({"kind":"image","id":"i","assetId":"a"})"},
      {"heading without runs", compact<ContentNode>, R"({"kind":"heading","id":"h","level":1,"text":""})",
       R"({"kind":"heading","id":"h","level":1,"text":""})"},
      {"heading with empty runs", compact<ContentNode>,
       R"({"kind":"heading","id":"h","level":1,"text":"","runs":[]})",
       R"({"kind":"heading","id":"h","level":1,"text":"","runs":[]})"},
      {"endnote content is text", compact<ContentNode>,
       R"({"kind":"Endnote","id":"e","marker":"1","content":"c"})",
       R"({"kind":"Endnote","id":"e","marker":"1","content":"c"})"},
      {"table with no rows", compact<ContentNode>, R"({"kind":"Table","id":"t","headers":[],"rows":[]})",
       R"({"kind":"Table","id":"t","headers":[],"rows":[]})"},
      {"table row with no cells", compact<ContentNode>,
       R"({"kind":"Table","id":"t","headers":["h"],"rows":[[]]})",
       R"({"kind":"Table","id":"t","headers":["h"],"rows":[[]]})"},
      {"paragraph as a value", as_value<ContentNode>,
       R"({"kind":"paragraph","id":"p","runs":[],"alignment":"center","spaceBeforeEm":0.1})",
       R"({"alignment":"center","id":"p","kind":"paragraph","runs":[],"spaceBeforeEm":0.10000000149011612})"},
  });
}

// Empty lists are not treated alike across the story blocks. A document drops its empty fields,
// figures, entries, prompts and redactedRanges but keeps runs, whereas a Redacted block keeps an
// empty redactedRanges and a Timeline keeps empty entries. Changing one shared rule for empty
// lists would break one side of these rows.
TEST(ContentNodeWriter, KeysOfTheStoryBlocks) {
  // Maps keyed by name come out in byte order, where capitals sort before small letters: "Sign"
  // precedes "b". A map's scale is a 64-bit field, so 0.1 stays 0.1 in the value form, unlike the
  // widened spaceBeforeEm of a paragraph. Its rotation is a whole number and prints as -90 with no
  // ".0". The last row uses 2^32 and 2^64 - 1 as range ends, which would be cut off or rounded if
  // they passed through a 32-bit integer or a double.
  run({
      {"document drops its empty lists", compact<ContentNode>,
       R"({"kind":"StoryDocument","id":"d","variant":"","runs":[],"fields":[],"figures":[],"entries":[],"prompts":[],"redactedRanges":[]})",
       R"({"kind":"StoryDocument","id":"d","variant":"","runs":[]})"},
      {"conversation", compact<ContentNode>,
       R"({"kind":"TextConversation","id":"t","messages":[],"presentation":{},"identityId":"i"})",
       R"({"kind":"TextConversation","identityId":"i","presentation":{},"id":"t","messages":[]})"},
      {"note keeps an empty style", compact<ContentNode>,
       R"({"kind":"WrittenNote","id":"n","runs":[],"noteStyle":""})",
       R"({"kind":"WrittenNote","id":"n","runs":[],"noteStyle":""})"},
      {"post with zero likes", compact<ContentNode>, R"({"kind":"SocialPost","id":"s","likeCount":0})",
       R"({"kind":"SocialPost","id":"s","likeCount":0,"runs":[]})"},
      {"letter parts in byte order", compact<ContentNode>,
       R"({"kind":"Letter","id":"l","letterType":"","runs":[],"proTypeParts":{"b":{},"Sign":{"style":"s"}},"attachments":[],"thread":[]})",
       R"({"kind":"Letter","proTypeParts":{"Sign":{"style":"s"},"b":{}},"id":"l","letterType":"","runs":[]})"},
      {"timeline with no entries", compact<ContentNode>, R"({"kind":"Timeline","id":"t","entries":[]})",
       R"({"kind":"Timeline","id":"t","entries":[]})"},
      {"news article", compact<ContentNode>,
       R"({"kind":"NewsArticle","dateline":"d","byline":"b","headline":"h","id":"n","runs":[]})",
       R"({"kind":"NewsArticle","id":"n","headline":"h","byline":"b","dateline":"d","runs":[]})"},
      {"map with a rotation", compact<ContentNode>,
       R"({"kind":"Map","id":"m","assetId":"a","rotation":-90,"scale":1})",
       R"({"kind":"Map","id":"m","assetId":"a","scale":1.0,"rotation":-90})"},
      {"map keeps its 64-bit numbers", as_value<ContentNode>,
       R"({"kind":"Map","id":"m","assetId":"a","scale":0.1})",
       R"({"assetId":"a","id":"m","kind":"Map","scale":0.1})"},
      {"map source keys in order", compact<ContentNode>,
       R"({"kind":"Map","id":"m","assetId":"a","worldMapSource":{"mapId":"p","worldId":"w","version":1}})",
       R"({"kind":"Map","worldMapSource":{"version":1,"worldId":"w","mapId":"p"},"id":"m","assetId":"a"})"},
      {"verse writes its alignment", compact<ContentNode>,
       R"({"kind":"Verse","id":"v","lines":[],"alignment":"left"})",
       R"({"kind":"Verse","id":"v","lines":[],"alignment":"left"})"},
      {"redacted writes empty ranges", compact<ContentNode>,
       R"({"kind":"Redacted","id":"r","runs":[],"redactedRanges":[]})",
       R"({"kind":"Redacted","id":"r","runs":[],"redactedRanges":[]})"},
      {"recipe with nothing", compact<ContentNode>,
       R"({"kind":"Recipe","id":"r","ingredients":[],"steps":[]})",
       R"({"kind":"Recipe","id":"r","ingredients":[],"steps":[]})"},
      {"dream sequence", compact<ContentNode>, R"({"kind":"DreamSequence","id":"d","runs":[],"label":"l"})",
       R"({"kind":"DreamSequence","id":"d","runs":[],"label":"l"})"},
      {"ranges past 32 bits", compact<ContentNode>,
       R"({"kind":"Redacted","id":"r","runs":[],"redactedRanges":[{"start":4294967296,"end":18446744073709551615}]})",
       R"({"kind":"Redacted","id":"r","runs":[],"redactedRanges":[{"start":4294967296,"end":18446744073709551615}]})"},
  });
}

// These rows cover records that sit inside blocks, along with the playlist and listening cue
// blocks, whose output is partly made of defaults. Inputs leave out keys that the output must then
// show.
TEST(PartWriters, KeysOfTheStoryBlockParts) {
  // A playlist given no layout, tracks or display settings is written with "liner_notes", empty
  // lists and both the print and ebook objects filled in. A cue fills in per key as well: an ebook
  // object with just a mode gains showQr false, and the missing print object appears whole with
  // mode inline. The row for field and stat computes its expected text with the other type, so the
  // two records must keep the same keys in the same order.
  run({
      {"empty scene plan", compact<ScenePlan>, R"({"tension":null})", "{}"},
      {"scene plan tension", compact<ScenePlan>, R"({"tension":0.5})", R"({"tension":0.5})"},
      {"scene plan tension as a value", as_value<ScenePlan>, R"({"tension":0.1})",
       R"({"tension":0.10000000149011612})"},
      {"comment with id and text", compact<SocialPostComment>, R"({"text":"t","id":"c"})",
       R"({"id":"c","text":"t"})"},
      {"comment starts with its parent", compact<SocialPostComment>,
       R"({"id":"c","text":"t","pinned":false,"likeCount":0,"parentId":"p"})",
       R"({"parentId":"p","likeCount":0,"pinned":false,"id":"c","text":"t"})"},
      {"item of depth 0", compact<ListItem>, R"({"runs":[],"depth":0})", R"({"runs":[],"depth":0})"},
      {"item without depth", compact<ListItem>, R"({"runs":[]})", R"({"runs":[]})"},
      {"message ends with its flag", compact<TextMessage>,
       R"({"isProtagonist":false,"text":"t","sender":"s","proTypeParts":{},"status":"read"})",
       R"({"status":"read","sender":"s","text":"t","isProtagonist":false})"},
      {"message parts in byte order", compact<TextMessage>,
       R"({"sender":"s","text":"t","isProtagonist":true,"proTypeParts":{"body":{},"Sender":{},"meta":{}}})",
       R"({"proTypeParts":{"Sender":{},"body":{},"meta":{}},"sender":"s","text":"t","isProtagonist":true})"},
      {"thread entry with an empty subject", compact<LetterThreadEntry>,
       R"({"id":"e","subject":"","text":""})", R"({"id":"e","subject":"","text":""})"},
      {"identity without presentation", compact<BookBlockIdentity>,
       R"({"signatureAssetId":"s","handle":"h","name":"n","id":"i"})",
       R"({"id":"i","name":"n","handle":"h","signatureAssetId":"s"})"},
      {"field and stat alike", compact<StoryDocumentField>, R"({"value":"v","label":"l"})",
       compact<StatEntry>(R"({"value":"v","label":"l"})")},
      {"playlist without title", compact<ContentNode>,
       R"({"kind":"Playlist","id":"p","intro":"i","schemaRevision":255})",
       R"({"kind":"Playlist","id":"p","schemaRevision":255,"intro":"i","layout":"liner_notes","tracks":[],"groups":[],)"
       R"("destinations":[],"print":{"visible":true,"showNotes":true,"showArtwork":false,"qrDestinationIds":[]},)"
       R"("ebook":{"visible":true,"showNotes":true,"showArtwork":false,"qrDestinationIds":[]}})"},
      {"track destinations", compact<PlaylistTrack>,
       R"({"id":"t","title":"","artist":"","artworkAssetId":"a","chapterId":"c","destinations":[{"id":"d","url":"u"}]})",
       R"({"id":"t","title":"","artist":"","chapterId":"c","destinations":[{"id":"d","url":"u"}],"artworkAssetId":"a"})"},
      {"track without destinations", compact<PlaylistTrack>,
       R"({"id":"t","title":"","artist":"","destinations":[]})", R"({"id":"t","title":"","artist":""})"},
      {"cue presentation", compact<ListeningCuePresentation>, R"({"showQr":false,"mode":"margin"})",
       R"({"mode":"margin","showQr":false})"},
      {"cue without track or caption", compact<ContentNode>,
       R"({"kind":"ListeningCue","id":"c","schemaRevision":0,"playlistId":"p","ebook":{"mode":"hidden"}})",
       R"({"kind":"ListeningCue","id":"c","schemaRevision":0,"playlistId":"p","print":{"mode":"inline","showQr":false},)"
       R"("ebook":{"mode":"hidden","showQr":false}})"},
      {"layout written empty", compact<ParagraphLayout>, R"({})",
       R"({"firstLineIndentEm":null,"styleName":null})"},
      {"source object without layer or anchor", compact<PrintPageObject>,
       R"({"kind":"source","id":"s","page":0,"x":0,"y":0,"scaleX":1,"scaleY":1})",
       R"({"kind":"source","id":"s","page":0,"x":0.0,"y":0.0,"scaleX":1.0,"scaleY":1.0})"},
      {"image object with an anchor", compact<PrintPageObject>,
       R"({"kind":"image","anchor":{"offset":2,"target":"c"},"id":"i","page":1,"assetId":"a","x":0,"y":0,"width":1,"height":1,"behind":true})",
       R"({"kind":"image","id":"i","page":1,"anchor":{"target":"c","offset":2},"assetId":"a","x":0.0,"y":0.0,"width":1.0,"height":1.0,"behind":true})"},
  });
}

// Float layout of 32-bit fields: shortest digits, a whole value with ".0", exponent form outside
// 1e-6 to 1e12, null for what is not finite.
TEST(PartWriters, FloatFormsOf32BitFields) {
  // The values sit at the points where the form changes: 0.000001 and 1e12 are still written out
  // in full, while 1.5e-7 and 1e13 take an exponent, with a plus sign when it is positive.
  // Negative zero keeps its sign. 1e12f is not exactly 1000000000000 in 32 bits, but the shortest
  // digits that give the same float are used, so the text shows the round number.
  const std::pair<float, const char*> cases[] = {
      {2.0f, "2.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {0.000001f, "0.000001"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {1.5e-7f, "1.5e-7"},
      {std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& [value, text] : cases) {
    // A new plan for each value, so the text holds the single key tension and can be compared
    // whole.
    ScenePlan plan;
    plan.tension = value;
    // The optional is set even when its number is infinite or not a number, so the key stays and
    // null stands for the value. That differs from a plan read from {"tension":null}, which holds
    // nothing and writes {}.
    EXPECT_EQ(json::write_compact(plan), std::string(R"({"tension":)") + text + "}") << text;
  }
}

// 64-bit fields (a map page's scale): exponent form outside 1e-5 to 1e15.
TEST(PartWriters, FloatFormsOf64BitFields) {
  // The limits differ from the 32-bit ones: 0.000001 is written in full as a float but as 1e-6
  // here, and 1e15 is still written in full where a float already uses an exponent at 1e13. A
  // change to the shared number layout has to keep the two sets of limits apart.
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {-2.5e-7, "-2.5e-7"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [value, text] : cases) {
    MapNode map;
    // The id and asset id are fixed because both keys are part of the expected text built below.
    map.id = "m";
    map.asset_id = "a";
    map.scale = value;
    // Wrapping the map in a ContentNode matters: the holder is the form under test, and its text
    // opens with "kind":"Map" before the map's own keys.
    EXPECT_EQ(json::write_compact(ContentNode(map)),
              std::string(R"({"kind":"Map","id":"m","assetId":"a","scale":)") + text + "}")
        << text;
  }
}

// Starts from a book with no optional key set, checks both ends of its text, then sets optional
// keys one group at a time and checks where they land. The nine keys are id, metadata, sections,
// activeStyleProfileId, styleProfiles, exportSettings, assets, createdAt and updatedAt.
TEST(BookWriter, NineKeysAndTheRestWhenTheyHold) {
  Book book;
  book.id = "b";
  book.metadata.title = "T";
  book.metadata.author_name = "A";
  book.metadata.language = "en";
  book.active_style_profile_id = "s";
  book.export_settings.print.page_settings = PageSettings{};
  book.created_at = "c";
  book.updated_at = "u";
  const std::string nine = json::write_compact(book);
  // The first six characters are the brace and the id key, which proves that nothing optional was
  // written ahead of id. The same place is taken by proStyles and outlineLayoutId once they are
  // set.
  EXPECT_EQ(nine.substr(0, 6), R"({"id":)");
  EXPECT_NE(nine.find(R"("metadata":{"title":"T","authorName":"A","language":"en"},"sections":[],)"
                      R"("activeStyleProfileId":"s","styleProfiles":[],"exportSettings":)"),
            std::string::npos)
      << nine;
  // The last 44 characters run from the assets key to the closing brace. Comparing them exactly
  // shows that no key slipped in between assets and createdAt, where boxSetBooks and
  // restartChapterNumbersEachPart go when they hold something.
  EXPECT_EQ(nine.substr(nine.size() - 44), R"("assets":[],"createdAt":"c","updatedAt":"u"})");

  // Works on a copy, so that `book` keeps its nine keys for the pretty-text checks at the end.
  Book more = book;
  // Inserted as b then a, while the expected text has a before b: the order of insertion must not
  // reach the file.
  more.pro_styles["b"] = ProTypeRule{};
  more.pro_styles["a"] = ProTypeRule{};
  // Sets the optional to an empty list. It must be written as [], since a list that is present and
  // empty is not the same as no list at all. The false on the next line makes the same point for a
  // flag.
  more.box_set_books.emplace();
  more.restart_chapter_numbers_each_part = false;
  const std::string written = json::write_compact(more);
  EXPECT_EQ(written.substr(0, 34), R"({"proStyles":{"a":{},"b":{}},"id":)");
  EXPECT_NE(written.find(R"("assets":[],"boxSetBooks":[],"restartChapterNumbersEachPart":false,"createdAt")"),
            std::string::npos)
      << written;
  // The outline layout key goes in front of proStyles; the 25 characters compared end with the
  // first letter of that next key.
  more.outline_layout_id = "o";
  EXPECT_EQ(json::write_compact(more).substr(0, 25), R"({"outlineLayoutId":"o","p)");

  // The named forms of the book writer are the book's own forms.
  std::string appended = "[";
  // The writer appends to the string it is given. The "[" put there beforehand must survive, which
  // is what lets a holder write its surrounding text and its members into one buffer.
  write_book(more, appended);
  EXPECT_EQ(appended, "[" + json::write_compact(more));
  std::string indented;
  // The third argument is the nesting level and selects the indented form. At level 0 the result
  // must equal the form that returns a string.
  write_book(more, indented, 0);
  EXPECT_EQ(indented, write_book(more));
  EXPECT_EQ(write_book_value(more), json::to_value(more));

  // Pretty text: first key on the second line, closing brace alone, no final line break; a tab
  // is escaped and é is not.
  book.metadata.title = "a\tb\xC3\xA9";
  const std::string pretty = json::write_pretty(book);
  // The twelve characters cover the brace, a line break, two spaces and the start of the id, so
  // the pretty form follows the same key order as the compact one.
  EXPECT_EQ(pretty.substr(0, 12), "{\n  \"id\": \"b");
  EXPECT_EQ(pretty.substr(pretty.size() - 2), "\n}");
  EXPECT_NE(pretty.find("\"title\": \"a\\tb\xC3\xA9\""), std::string::npos);
  // An empty list stays on one line in pretty text; it does not open and close on separate lines.
  EXPECT_NE(pretty.find("\"sections\": [],"), std::string::npos);
}

// A book, a volume and a chapter write their sections and blocks through write_section and
// write_content_node: each form of the named writer is the slice its holder writes.
TEST(SectionWriter, NamedFormsAreWhatTheHoldersWrite) {
  // One value with a section inside a section and a block inside that, so a single read gives the
  // test a volume, a chapter and a paragraph to compare with their slices.
  auto read = json::read_text<Section>(
      R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":"chapter","id":"c","title":"T",)"
      R"("nodes":[{"kind":"paragraph","id":"p","runs":[{"text":"a","sizeEm":0.1}]}]}]})");
  // ASSERT, because everything below dereferences the result.
  ASSERT_TRUE(read) << read.error();
  Book book;
  // Two copies of the volume, so the comparison covers the comma between list members as well as
  // the members.
  book.sections = {*read, *read};
  // These references point into `read`, which must stay alive and unchanged until the end of the
  // test.
  const Section& chapter = std::get<Volume>(*read).sections[0];
  const ContentNode& node = std::get<Chapter>(chapter).nodes[0];

  std::string compact;
  write_section(*read, compact);
  EXPECT_EQ(compact, json::write_compact(*read));
  // The expected slice is built from the named writer's own output, so the test shows that the two
  // routes agree without spelling out the JSON here.
  EXPECT_NE(json::write_compact(book).find("\"sections\":[" + compact + "," + compact + "]"), std::string::npos);
  std::string node_compact;
  write_content_node(node, node_compact);
  EXPECT_NE(compact.find("\"nodes\":[" + node_compact + "]"), std::string::npos) << compact;

  // Pretty: the chapter continues the text from the level of the list that holds it (the
  // volume's `sections`, four levels into the book), so the book's text holds it exactly.
  std::string pretty;
  // The level counts from the book: its keys are at 1, the volumes in its list at 2, a volume's
  // keys at 3 and the chapters in its list at 4. With two spaces a level the chapter stands at 8
  // spaces and its keys at 10.
  write_section(chapter, pretty, 4);
  // The text opens with the brace and no spaces before it, as the holder has already written that
  // indentation. The first key then follows ten spaces: 2 + 10 + 1 gives the 13 characters
  // compared.
  EXPECT_EQ(pretty.substr(0, 13), "{\n          \"");
  // The search text supplies what the holder adds around the chapter: 8 spaces before it and 6
  // before the closing bracket. A wrong level would leave the chapter's inner lines shifted and
  // the text would not be found.
  EXPECT_NE(json::write_pretty(book).find("\"sections\": [\n        " + pretty + "\n      ]"), std::string::npos)
      << json::write_pretty(book);

  // Called with the section alone, the function returns a parsed value instead of appending text,
  // so the number of arguments picks the form.
  const json::Value value = write_section(*read);
  EXPECT_EQ(value, json::to_value(*read));

  // Checks the tables rather than the output. Each record listed here holds a list of sections or
  // nodes, and the element type of that list must lead to named writers. A new record that holds
  // sections or nodes belongs in this list too.
  const std::pair<const json::RecordInfo*, std::string_view> holders[] = {
      {&sorvel_json_record_info_Book, "sections"},         {&sorvel_json_record_info_BoxSetBook, "sections"},
      {&sorvel_json_record_info_Volume, "sections"},       {&sorvel_json_record_info_Chapter, "nodes"},
      {&sorvel_json_record_info_FrontMatterBlock, "nodes"}, {&sorvel_json_record_info_BackMatterBlock, "nodes"}};
  for (const auto& [record, key] : holders) {
    // Starts as false and changes just when the key is found, so a renamed key fails the test as
    // well as a list whose elements have no named writers.
    bool named = false;
    for (std::uint32_t i = 0; i < record->count; ++i)
      if (record->fields[i].key == key) named = json::named_writers_of(*record->fields[i].type->elem) != nullptr;
    EXPECT_TRUE(named) << record->name << " " << key;
  }
  EXPECT_EQ(write_content_node(node), json::to_value(node));
  // In the value form the run's keys are sorted too, with sizeEm before text, although the input
  // gave text first.
  EXPECT_EQ(json::write_compact(write_content_node(node)),
            R"({"id":"p","kind":"paragraph","runs":[{"sizeEm":0.10000000149011612,"text":"a"}]})");
}

// A stored file holds null for an optional number that is not finite, which reads back as absent;
// a number that must be present refuses the write, as its null could not be read again.
TEST(SectionWriter, StoredTextWritesAnOptionalNumberThatIsNotFiniteAsNull) {
  Chapter chapter;
  chapter.id = "c";
  chapter.title = "T";
  // Infinity and not-a-number are two separate cases of a number that is not finite; one of each
  // goes into an optional field.
  chapter.header_image_width_pct = std::numeric_limits<float>::infinity();
  chapter.opener_background_opacity = std::numeric_limits<float>::quiet_NaN();
  auto stored = json::write_pretty_stored(Section(chapter));
  ASSERT_TRUE(stored) << stored.error();
  // The key is still present with null, followed by a comma. Leaving it out would read back the
  // same but would be a different file.
  EXPECT_NE(stored->find("\"headerImageWidthPct\": null,"), std::string::npos) << *stored;
  auto reread = json::read_text<Section>(*stored);
  ASSERT_TRUE(reread) << reread.error();
  // The round trip turns a set but non-finite optional into an absent one, so a chapter read back
  // is not equal to the one written in this case.
  EXPECT_FALSE(std::get<Chapter>(*reread).header_image_width_pct);
  EXPECT_FALSE(std::get<Chapter>(*reread).opener_background_opacity);

  // An image's width is not optional, so there is no absent state that a null could stand for when
  // the file is read again.
  PrintPageObject::Image image;
  image.width = std::numeric_limits<float>::infinity();
  // The refusal belongs to the stored form. The plain compact writer raises no error for a
  // required number that is not finite, as the heading rule test shows: it writes null.
  auto refused = json::write_pretty_stored(PrintPageObject(image));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), json::kNonFiniteNumber);
}

// More records where zero and empty values must survive: an image width of 0, a goal of 0 words
// and an empty storeLinks list are written, and storeLinks is left out just when it was not given.
TEST(BookLevelWriters, ImagesGoalsBoxSetsAndAlsoBy) {
  // The companion row shows a default that is dropped: character "goose" is read but not written,
  // and neither is an empty pickups list, while the empty words list and empty strings remain. Its
  // allowed value is 2^32 - 1, the largest unsigned 32-bit number, and must come back unchanged.
  run({
      {"image with nothing optional", compact<ImageAsset>, R"({"id":"i","filename":"f","mimeType":"m"})",
       R"({"id":"i","filename":"f","mimeType":"m"})"},
      {"image of width 0", compact<ImageAsset>,
       R"({"heightPx":2,"widthPx":0,"altText":"x","id":"i","filename":"f","mimeType":"m"})",
       R"({"id":"i","filename":"f","mimeType":"m","altText":"x","widthPx":0,"heightPx":2})"},
      {"goal of zero words", compact<BookGoal>,
       R"({"id":"g","name":"n","start":"s","end":"e","targetWords":0})",
       R"({"id":"g","name":"n","start":"s","end":"e","targetWords":0})"},
      {"box-set book", compact<BoxSetBook>, R"({"id":"b","title":"t","sections":[],"sourceProjectPath":"p"})",
       R"({"id":"b","title":"t","sourceProjectPath":"p","sections":[]})"},
      {"also-by with empty links", compact<AlsoByEntry>, R"({"title":"t","storeLinks":[]})",
       R"({"title":"t","storeLinks":[]})"},
      {"also-by without links", compact<AlsoByEntry>, R"({"title":"t"})", R"({"title":"t"})"},
      {"companion as goose", compact<WritingCompanionPreferences>,
       R"({"character":"goose","enabled":true,"words":[],"allowed":4294967295,"mode":"","scarf":"","sound":false,"pickups":[]})",
       R"({"enabled":true,"words":[],"allowed":4294967295,"mode":"","scarf":"","sound":false})"},
      {"point of view without design", compact<ChapterDesignPov>, R"({"id":"p","name":"n"})",
       R"({"id":"p","name":"n"})"},
  });
}

TEST(DesignWriters, StyleAndPrintRecords) {
  // The opening keys shared by two print settings rows, without braces so that each row can add
  // its own key and close the object. Page settings are given as a bare list of six numbers in
  // field order, which the reader accepts; the writer turns them into an object with named keys.
  const std::string print =
      R"("pageSettings":[6,9,1,1,1,1],"includePageNumbers":true,"pageNumberPosition":"p",)"
      R"("includeRunningHeaders":false)";
  // Defaults and empty lists again differ by field: includeTableOfContents appears as true though
  // it was not given, an empty pageObjects is dropped, and an empty artworkLayers is kept. The
  // error rows give records as lists. Too few values name the full count, so six for typography
  // reports 10 elements, while one value too many reports "expected fewer elements in array"
  // instead.
  run({
      {"print settings of five keys", compact<PrintExportSettings>, "{" + print + R"(,"pageObjects":[]})",
       R"({"pageSettings":{"trimWidthIn":6.0,"trimHeightIn":9.0,"marginTopIn":1.0,"marginBottomIn":1.0,)"
       R"("marginInsideIn":1.0,"marginOutsideIn":1.0},"includePageNumbers":true,"pageNumberPosition":"p",)"
       R"("includeRunningHeaders":false,"includeTableOfContents":true})"},
      {"empty artwork layers stay", compact<PrintExportSettings>, "{" + print + R"(,"artworkLayers":[]})",
       R"({"pageSettings":{"trimWidthIn":6.0,"trimHeightIn":9.0,"marginTopIn":1.0,"marginBottomIn":1.0,)"
       R"("marginInsideIn":1.0,"marginOutsideIn":1.0},"includePageNumbers":true,"pageNumberPosition":"p",)"
       R"("includeRunningHeaders":false,"includeTableOfContents":true,"artworkLayers":[]})"},
      {"layer frames before the border, scope before mirroring", compact<PrintArtworkLayer>,
       R"({"applyToBlankPages":true,"scope":{"mode":"all"},"overlay":{},"adjustments":{},"customFrame":[0,0,1,1],)"
       R"("flipVertical":false,"rotation":-90,"positionX":12,"borderPreset":"b","layerType":"t","name":"n","id":"l"})",
       R"({"id":"l","name":"n","layerType":"t","positionX":12.0,"rotation":-90,"flipVertical":false,)"
       R"("customFrame":{"x":0.0,"y":0.0,"width":1.0,"height":1.0},"adjustments":{},"overlay":{},)"
       R"("borderPreset":"b","scope":{"mode":"all"},"applyToBlankPages":true})"},
      {"targets in order", compact<EpubExportSettings>,
       R"({"includeTableOfContents":false,"targets":["apple","generic"]})",
       R"({"includeTableOfContents":false,"targets":["apple","generic"]})"},
      {"story blocks style with empty byKind", compact<StoryBlocksStyle>, R"({"byKind":{},"presets":[]})",
       R"({"byKind":{}})"},
      {"byKind in byte order", compact<StoryBlocksStyle>, R"({"byKind":{"note":{},"diary":{"ink":"i"}}})",
       R"({"byKind":{"diary":{"ink":"i"},"note":{}}})"},
      {"preset writes an empty presentation", compact<StoryBlocksPreset>,
       R"({"id":"p","name":"n","presentation":{}})", R"({"id":"p","name":"n","presentation":{}})"},
      {"overrides hold their objects in byte order", compact<ChapterDesignOverrides>,
       R"({"style":{"b":1,"a":2}})", R"({"style":{"a":2,"b":1}})"},
      {"typography as null", value_error<TypographySettings>, "null",
       "invalid type: null, expected struct TypographySettings"},
      {"typography of six values", value_error<TypographySettings>, R"(["a","b",1,1,1,1])",
       "invalid length 6, expected struct TypographySettings with 10 elements"},
      {"typography of eleven values", value_error<TypographySettings>,
       R"(["a","b",1,1,1,1,true,null,null,null,null])",
       "invalid length 11, expected fewer elements in array"},
      {"print settings of 17 values", value_error<PrintExportSettings>,
       R"([[6,9,1,1,1,1],true,"p",false,true,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 17, expected struct PrintExportSettings with 22 elements"},
      {"scope of six values", value_error<PrintArtworkScope>, R"(["all",null,null,null,null,null])",
       "invalid length 6, expected fewer elements in array"},
  });
  HeadingStyleRule rule;
  rule.level = 255;
  // The font size is written as null because its key must be present in the record. The two
  // spacings that are not set here come out as 0.0, not as missing keys.
  rule.font_size_pt = std::numeric_limits<float>::quiet_NaN();
  rule.uppercase = false;
  EXPECT_EQ(
      json::write_compact(rule),
      R"({"level":255,"fontSizePt":null,"fontWeight":"","spacingBeforeEm":0.0,"spacingAfterEm":0.0,"uppercase":false})");
}

// The expected messages are compared to the last character, positions included, so these rows also
// fix the moment at which the reader notices a problem, not just that it does.
TEST(BookSideReaders, StoredMusicIsbnsAndPointsOfView) {
  // For ["Playlist",1,2] column 15 is the first value past the record's two. A repeated key is
  // noticed as soon as its name has been read: in {"ebook":null,"ebook":"1"} the second name ends
  // at column 21, and the earlier null already counts as a use of the key. A stored node takes any
  // shape of revision or other content, so a node from a newer format can still be read, whereas a
  // kind that is not a string is refused.
  run({
      {"stored node of one word", text_error<StoredMusicNode>, R"(["Playlist"])", ""},
      {"empty stored node", text_error<StoredMusicNode>, "[]",
       "invalid length 0, expected struct StoredMusicNode with 2 elements at line 1 column 2"},
      {"stored node of three values", text_error<StoredMusicNode>, R"(["Playlist",1,2])",
       "trailing characters at line 1 column 15"},
      {"stored node of a newer shape", text_error<StoredMusicNode>,
       R"({"kind":"Playlist","tracks":{"new":[1,{"a":null}]},"schemaRevision":{"major":2}})", ""},
      {"stored node kind twice", text_error<StoredMusicNode>, R"({"kind":"Playlist","kind":"Playlist"})",
       "duplicate field `kind` at line 1 column 25"},
      {"stored node kind as a number", text_error<StoredMusicNode>, R"({"kind":3})",
       "invalid type: integer `3`, expected a string at line 1 column 9"},
      {"stored node as text", text_error<StoredMusicNode>, R"("Playlist")",
       "invalid type: string \"Playlist\", expected struct StoredMusicNode at line 1 column 10"},
      {"isbns of nulls", text_error<EditionIsbns>,
       R"({"ebook":null,"paperback":null,"hardcover":null,"largePrint":null})", ""},
      {"isbn twice after null", text_error<EditionIsbns>, R"({"ebook":null,"ebook":"1"})",
       "duplicate field `ebook` at line 1 column 21"},
      {"isbns of 3", text_error<EditionIsbns>, "[null,null,null]",
       "invalid length 3, expected struct EditionIsbns with 4 elements at line 1 column 16"},
      {"isbns of 4 nulls", text_error<EditionIsbns>, "[null,null,null,null]", ""},
      {"isbns of 5", text_error<EditionIsbns>, "[null,null,null,null,null]",
       "trailing characters at line 1 column 22"},
      {"isbn key in other case", compact<EditionIsbns>, R"({"Ebook":"1"})", "{}"},
      {"point of view with only a name", text_error<ChapterDesignPov>, R"({"name":"n"})",
       "missing field `id` at line 1 column 12"},
      {"point of view with only an id", text_error<ChapterDesignPov>, R"({"id":"p"})",
       "missing field `name` at line 1 column 10"},
      {"point of view of two", text_error<ChapterDesignPov>, R"(["p","n"])", ""},
      {"point of view of one", text_error<ChapterDesignPov>, R"(["p"])",
       "invalid length 1, expected struct ChapterDesignPov with 3 elements at line 1 column 5"},
      {"point of view of four", text_error<ChapterDesignPov>, R"(["p","n",null,null])",
       "trailing characters at line 1 column 15"},
      {"point of view with an extra key", compact<ChapterDesignPov>, R"({"id":"p","x":{"y":[1]},"name":"n"})",
       R"({"id":"p","name":"n"})"},
  });
  // A cue of a newer revision two levels down, or in a box-set book, is not current.
  for (
      const char* text :
      {R"({"id":"b","metadata":{},"sections":[{"sections":[{"sections":[{"nodes":[{"kind":"ListeningCue","schemaRevision":2}]}]}]}]})",
       R"({"id":"b","metadata":{},"sections":[],"boxSetBooks":[{"sections":[{"nodes":[{"kind":"Playlist","schemaRevision":0}]}]}]})"}) {
    // The view reads books that the full reader's records would not describe: these sections have
    // no kind, id or title, and the metadata is empty.
    auto stored = read_stored_book_view(text);
    ASSERT_TRUE(stored) << stored.error();
    // The check has to go down through nested sections and into box-set books. The second text
    // holds revision 0, so a revision below the current one fails just as 2 does; the test for
    // being current is not merely "not newer".
    EXPECT_FALSE(stored_music_current(*stored)) << text;
  }
  auto paragraph = read_stored_book_view(
      R"({"id":"b","metadata":{},"sections":[{"nodes":[{"kind":"paragraph","schemaRevision":2}]}]})");
  ASSERT_TRUE(paragraph) << paragraph.error();
  // The same revision 2 on a paragraph does not matter, because the revision of a block that is
  // not a music block plays no part in the answer.
  EXPECT_TRUE(stored_music_current(*paragraph));
}

// Print settings with artwork, a flip-book and one page object of each kind, stored as the book
// file stores them: read and written back byte for byte, and the same from the value form.
TEST(DesignWriters, PrintSettingsFixtureWritesBackByteIdentical) {
  // The path is built from the source directory macro, so the test does not depend on the
  // directory it is started from.
  const std::string text =
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/print_settings.json");
  // Stops here when there is no text, so an empty fixture is reported as such and not as a reading
  // error further down.
  ASSERT_FALSE(text.empty());
  auto settings = json::read_text<PrintExportSettings>(text);
  ASSERT_TRUE(settings) << settings.error();
  // The fixture must be kept exactly as the writer lays it out: key order, two-space indentation,
  // float forms and no line break at the end. Reformatting it in an editor is enough to fail this
  // line.
  EXPECT_EQ(json::write_pretty(*settings), text);
  // The same text takes the second route, parsed to a general value first and then read into the
  // record. Both readers must give equal settings, including every number stored in them.
  auto from_value = json::read_value<PrintExportSettings>(*json::parse(text));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_TRUE(*from_value == *settings);
  // ASSERT, since the next line indexes the list. The second page object must hold the variant's
  // alternative 1, so the kinds are told apart and not merely counted.
  ASSERT_EQ(settings->page_objects.size(), 3u);
  EXPECT_EQ(settings->page_objects[1].index(), 1u);
}

TEST(EnumerationWords, FromParsedValues) {
  // An enumeration is accepted as a plain word or as an object with that word as its single key
  // and null as its value. Words are matched with their case. The two routes differ for an object
  // with two keys: a parsed value is refused for its number of keys, while the text reader has
  // taken {"cat":null, which is 11 characters up to the end of null, and stops there because no
  // closing brace follows.
  run({
      {"numbering word", value_error<BoxSetNumbering>, R"("perBook")", ""},
      {"numbering one-key object", value_error<BoxSetNumbering>, R"({"continuous":null})", ""},
      {"numbering in other case", value_error<BoxSetNumbering>, R"("PerBook")",
       "unknown variant `PerBook`, expected `perBook` or `continuous`"},
      {"numbering as a number", value_error<BoxSetNumbering>, "1",
       "invalid type: integer `1`, expected string or map"},
      {"numbering as an empty object", value_error<BoxSetNumbering>, "{}",
       "invalid value: map, expected map with a single key"},
      {"numbering with a value", value_error<BoxSetNumbering>, R"({"continuous":1})",
       "invalid type: integer `1`, expected unit"},
      {"character in other case", value_error<CompanionCharacter>, R"("Cat")",
       "unknown variant `Cat`, expected one of `goose`, `dragon`, `unicorn`, `bookworm`, `penguin`, `cat`"},
      {"character one-key object", value_error<CompanionCharacter>, R"({"cat":null})", ""},
      {"character as a number", value_error<CompanionCharacter>, "2",
       "invalid type: integer `2`, expected string or map"},
      {"character one-key object from text", text_error<CompanionCharacter>, R"({"cat":null})", ""},
      {"character object with a value, text", text_error<CompanionCharacter>, R"({"cat":1})",
       "invalid type: integer `1`, expected unit at line 1 column 8"},
      {"character object of two keys, text", text_error<CompanionCharacter>, R"({"cat":null,"dragon":null})",
       "expected value at line 1 column 11"},
      {"target in other case", value_error<EpubTarget>, R"("Kindle")",
       "unknown variant `Kindle`, expected one of `kindle`, `apple`, `kobo`, `generic`"},
      {"target one-key object", value_error<EpubTarget>, R"({"kobo":null})", ""},
      {"target empty object", value_error<EpubTarget>, "{}",
       "invalid value: map, expected map with a single key"},
      {"alignment of two keys", value_error<TextAlignment>, R"({"left":null,"right":null})",
       "invalid value: map, expected map with a single key"},
      {"alignment with a value", value_error<TextAlignment>, R"({"center":1})",
       "invalid type: integer `1`, expected unit"},
      {"print settings as text", value_error<PrintExportSettings>, R"("p")",
       "invalid type: string \"p\", expected struct PrintExportSettings"},
      {"book as true", value_error<Book>, "true", "invalid type: boolean `true`, expected struct Book"},
      {"book as 5", value_error<Book>, "5", "invalid type: integer `5`, expected struct Book"},
      {"book as null", value_error<Book>, "null", "invalid type: null, expected struct Book"},
  });
}

}  // namespace
}  // namespace sorvel::model

namespace sorvel::model {
namespace {

template <class T>
bool has_named_writers() {
  // Looks the writers up through the type's description table, the same table a holder uses, so a
  // true result means that holders reaching this description can find them.
  return json::named_writers_of(json::type_ops_v<T>) != nullptr;
}

// Every writer of these records goes through their named writers, a holder's included, so the
// book file holds exactly what they write.
// A book's and a style file's profiles are written by the profile's writers, and a profile
// handed in as a parsed value is read by its reader.
TEST(NamedWriters, ProfilesInTheBookWriteAndReadThroughTheirOwnRoutines) {
  // Stays null if the book has no styleProfiles field any more, and the ASSERT below then reports
  // that before the pointer is used.
  const json::TypeOps* element = nullptr;
  for (std::uint32_t i = 0; i < sorvel_json_record_info_Book.count; ++i)
    if (sorvel_json_record_info_Book.fields[i].key == std::string_view("styleProfiles"))
      element = sorvel_json_record_info_Book.fields[i].type->elem;
  ASSERT_NE(element, nullptr);
  EXPECT_NE(json::named_writers_of(*element), nullptr);
  const json::NamedReaders* profile = json::named_readers_of(json::type_ops_v<StyleProfile>);
  ASSERT_NE(profile, nullptr);
  // Compares function addresses, so another reader with the same behaviour would not pass. The
  // parentheses around the expression are needed: the preprocessor would otherwise take the comma
  // between the template arguments as one between macro arguments.
  EXPECT_EQ(profile->borrowed, (&json::borrowed_reader<StyleProfile, &read_style_profile_from_value_2>));
}

TEST(NamedWriters, HoldersWriteTheirRecordsThroughThem) {
  // The chain checks that writers are registered for each record, not what they write. A failure
  // does not say which record lacks them, as evaluation stops at the first one that is missing.
  EXPECT_TRUE((has_named_writers<PageSettings>() && has_named_writers<SprayedEdges>() &&
               has_named_writers<BleedSettings>() && has_named_writers<ChapterDesign>() &&
               has_named_writers<PageDecoration>() && has_named_writers<BlockStyleRules>() &&
               has_named_writers<DropCapSettings>() && has_named_writers<StyleProfile>() &&
               has_named_writers<ProTypeRule>() && has_named_writers<ProTypeBinding>() &&
               has_named_writers<TocSettings>() && has_named_writers<BookMetadata>() &&
               has_named_writers<EditionIsbns>() && has_named_writers<ExportSettings>() &&
               has_named_writers<SeriesMetadata>() && has_named_writers<CompanionPickup>() &&
               has_named_writers<TextMessage>() && has_named_writers<RedactedRange>() &&
               has_named_writers<TimelineEntry>() && has_named_writers<ParagraphLayout>() &&
               has_named_writers<PlacementAnchor>() && has_named_writers<PrintPageObject>() &&
               has_named_writers<TextAlignment>() && has_named_writers<TextRun>()));

  Book book;
  book.metadata.title = "T";
  // The optional is set first, then one of its four fields is filled, so the written object must
  // hold largePrint alone.
  book.metadata.edition_isbns = EditionIsbns{};
  book.metadata.edition_isbns->large_print = "978";
  std::string metadata;
  // Level 1, because the metadata is a value of one of the book's own keys: its inner keys then
  // stand four spaces in, as they do in the whole book's text.
  write_book_metadata_pretty(book.metadata, metadata, 1);
  EXPECT_NE(json::write_pretty(book).find("\"metadata\": " + metadata), std::string::npos) << metadata;
  std::string isbns;
  write_edition_isbns(*book.metadata.edition_isbns, isbns);
  EXPECT_EQ(isbns, R"({"largePrint":"978"})");
  // An empty author name and language are written as "" because those keys must be present; in the
  // value form they are sorted, so authorName comes first and title last.
  EXPECT_EQ(json::write_compact(book_metadata_to_value(book.metadata)),
            R"({"authorName":"","editionIsbns":{"largePrint":"978"},"language":"","title":"T"})");
}

TEST(NamedWriters, TheirThreeFormsFollowTheRecordsTables) {
  // The six values are given in field order: width, height, top, bottom, inside, outside. 0.75 on
  // the inside margin differs from the other margins so that a swap of inside and outside shows
  // up. The fractions are exact in binary and print without extra digits.
  const PageSettings page{6, 9, 0.5f, 0.5f, 0.75f, 0.5f};
  std::string compact_page;
  write_page_settings(page, compact_page);
  EXPECT_EQ(compact_page, R"({"trimWidthIn":6.0,"trimHeightIn":9.0,"marginTopIn":0.5,"marginBottomIn":0.5,)"
                          R"("marginInsideIn":0.75,"marginOutsideIn":0.5})");
  std::string pretty_page;
  write_page_settings_pretty(page, pretty_page, 0);
  EXPECT_EQ(pretty_page.substr(0, 23), "{\n  \"trimWidthIn\": 6.0,");
  // The value form sorts its keys, so it opens with marginBottomIn where the text form opens with
  // trimWidthIn.
  EXPECT_EQ(json::write_compact(page_settings_to_value(page)).substr(0, 20), R"({"marginBottomIn":0.)");

  std::string empty_layout;
  // A layout that holds nothing still writes its two null keys, whereas the empty binding below
  // writes none. A general rule that leaves out every null would break the layout.
  write_paragraph_layout(ParagraphLayout{}, empty_layout);
  EXPECT_EQ(empty_layout, R"({"firstLineIndentEm":null,"styleName":null})");
  std::string empty_binding;
  // The level makes no difference for a record with no keys to write: it is {} on one line, with
  // no indentation inside.
  write_pro_type_binding_pretty(ProTypeBinding{}, empty_binding, 2);
  EXPECT_EQ(empty_binding, "{}");
  EXPECT_EQ(json::write_compact(text_alignment_to_value(TextAlignment::justify)), "\"justify\"");
  CompanionPickup goose;
  goose.width_em = 1;
  // The empty strings, the zero offset and the empty runs are all written, and the width 1 shows
  // as 1.0 because it is a float.
  EXPECT_EQ(json::write_compact(companion_pickup_to_value(goose)),
            R"({"after":"","before":"","chapterId":"","nodeId":"","offset":0,"runs":[],"widthEm":1.0})");
}

// The writers found for the field `key` of `record`, past the holders around its record.
const json::NamedWriters* writers_of_field(const json::RecordInfo& record, std::string_view key) {
  for (std::uint32_t i = 0; i < record.count; ++i) {
    // Fields are found by their key in the file, not by a member name or a position, so reordering
    // the fields of a record does not disturb the callers.
    if (record.fields[i].key != key) continue;
    // Steps from an optional, list or map to its element until a type with named writers is met or
    // there is no element left. The type itself is looked at before its element, so the outermost
    // type with writers wins.
    const json::TypeOps* type = record.fields[i].type;
    while (json::named_writers_of(*type) == nullptr && type->elem != nullptr) type = type->elem;
    return json::named_writers_of(*type);
  }
  // A key that the record does not have gives null, which the caller's comparison with a non-null
  // pointer turns into a failure.
  return nullptr;
}

// The design, companion and chapter records are written by their named writers wherever they
// are held, the holders' own copies of their descriptions included.
TEST(NamedWriters, DesignCompanionAndChapterRecordsWhereverHeld) {
  // The record and type are held by reference because what is compared later is tied to the tables
  // themselves, not to copies of them.
  struct Row {
    const json::RecordInfo& record;
    const char* key;
    const json::TypeOps& type;
  };
  // The same record may be listed under several holders: StoryBlockPresentation is reached through
  // byKind, through a preset and through a book identity. Each path has to be checked on its own,
  // as a holder can point to its own copy of the description.
  const Row rows[] = {
      {sorvel_json_record_info_StyleProfile, "typography", json::type_ops_v<TypographySettings>},
      {sorvel_json_record_info_StyleProfile, "ebookTypography", json::type_ops_v<EbookTypographyOverride>},
      {sorvel_json_record_info_StyleProfile, "headingRules", json::type_ops_v<HeadingStyleRule>},
      {sorvel_json_record_info_StyleProfile, "firstParagraphStyle", json::type_ops_v<FirstParagraphStyle>},
      {sorvel_json_record_info_StyleProfile, "pageFurniture", json::type_ops_v<PageFurnitureStyle>},
      {sorvel_json_record_info_StyleProfile, "customFonts", json::type_ops_v<CustomFont>},
      {sorvel_json_record_info_StyleProfile, "storyBlocks", json::type_ops_v<StoryBlocksStyle>},
      {sorvel_json_record_info_StoryBlocksStyle, "presets", json::type_ops_v<StoryBlocksPreset>},
      {sorvel_json_record_info_StoryBlocksStyle, "byKind", json::type_ops_v<StoryBlockPresentation>},
      {sorvel_json_record_info_StoryBlocksPreset, "presentation", json::type_ops_v<StoryBlockPresentation>},
      {sorvel_json_record_info_BookBlockIdentity, "presentation", json::type_ops_v<StoryBlockPresentation>},
      {sorvel_json_record_info_Book, "terminology", json::type_ops_v<TerminologySettings>},
      {sorvel_json_record_info_Book, "chapterDesignPovs", json::type_ops_v<ChapterDesignPov>},
      {sorvel_json_record_info_Book, "writingCompanion", json::type_ops_v<WritingCompanionPreferences>},
      {sorvel_json_record_info_Chapter, "chapterDesignOverrides", json::type_ops_v<ChapterDesignOverrides>},
      {sorvel_json_record_info_Chapter, "openerBackgroundPlacement",
       json::type_ops_v<OpenerBackgroundPlacement>},
  };
  for (const Row& row : rows) {
    const json::NamedWriters* own = json::named_writers_of(row.type);
    // Needed before the comparison: if neither side had writers, two null pointers would be equal
    // and the row would pass.
    ASSERT_NE(own, nullptr) << row.record.name << "." << row.key;
    // Compares pointers, so the holder's description must lead to the very same writers, not to
    // others that happen to write the same text.
    EXPECT_EQ(writers_of_field(row.record, row.key), own) << row.record.name << "." << row.key;
  }
}

TEST(NamedWriters, EmptyRecordsKeysLeftOutAndHeldValues) {
  std::string text;
  // The level selects the pretty form; with no keys set it must still be {} and not a brace on
  // each of two lines.
  write_page_furniture_style(PageFurnitureStyle{}, text, 2);
  EXPECT_EQ(text, "{}");
  EXPECT_EQ(json::write_compact(write_opener_background_placement(OpenerBackgroundPlacement{})), "{}");

  StoryBlocksStyle blocks;
  // An engaged but empty map, which is written as an empty object. Without this line the key would
  // not be expected at all.
  blocks.by_kind.emplace();
  // The writers append, so the buffer has to be emptied before each new comparison.
  text.clear();
  write_story_blocks_style(blocks, text);
  EXPECT_EQ(text, R"({"byKind":{}})");
  (*blocks.by_kind)["note"].ink = "n";
  (*blocks.by_kind)["diary"] = StoryBlockPresentation{};
  text.clear();
  write_story_blocks_style(blocks, text);
  // The note was added before the diary, but the diary comes first in the text. An entry with an
  // empty presentation keeps its name with {} as its value.
  EXPECT_EQ(text, R"({"byKind":{"diary":{},"note":{"ink":"n"}}})");
  text.clear();
  // The presentation of a preset is written even when it holds nothing, unlike the optional keys
  // of the style around it.
  write_story_blocks_preset(StoryBlocksPreset{"p", "P", {}}, text);
  EXPECT_EQ(text, R"({"id":"p","name":"P","presentation":{}})");

  HeadingStyleRule rule;
  rule.font_size_pt = std::numeric_limits<float>::quiet_NaN();
  text.clear();
  write_heading_style_rule(rule, text);
  EXPECT_NE(text.find(R"("fontSizePt":null)"), std::string::npos) << text;

  ChapterDesignOverrides overrides;
  overrides.style = *json::parse(R"({"b":1,"a":2})");
  text.clear();
  write_chapter_design_overrides(overrides, text, 0);
  // The overrides hold a free-form value, whose lines must go on from the level of the record: its
  // keys stand four spaces in and its closing brace two, with a before b although b was given
  // first.
  EXPECT_EQ(text, "{\n  \"style\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}");

  WritingCompanionPreferences goose;
  text.clear();
  write_writing_companion_preferences(goose, text);
  // A default companion writes six keys. No character or pickups appear, in line with the row that
  // reads "goose" and an empty pickups list and writes neither.
  EXPECT_EQ(text, R"({"enabled":false,"words":[],"allowed":0,"mode":"","scarf":"","sound":false})");
  // The third member, the design, is not set and so its key is left out, in the value form as in
  // the text form.
  EXPECT_EQ(json::write_compact(write_chapter_design_pov(ChapterDesignPov{"p", "N", std::nullopt})),
            R"({"id":"p","name":"N"})");
  TerminologySettings labels;
  text.clear();
  write_terminology_settings(labels, text);
  // Compares the opening alone, so the default label texts can change without touching this test;
  // the key order cannot.
  EXPECT_EQ(text.substr(0, 16), R"({"chapterLabel":)");
  CustomFont font;
  text.clear();
  write_custom_font(font, text);
  EXPECT_EQ(text.substr(0, 8), R"({"name":)");
}

// A profile's typography and a companion's character read from a parsed value answer by their
// records' rules.
TEST(NamedReaders, TypographyAndCompanionFromParsedValues) {
  // Returns the parsed value by copy, so it does not depend on the temporary result of the parse.
  // It dereferences without a check, which means every text passed in must be valid JSON.
  auto parsed = [](std::string_view text) { return *json::parse(text); };
  EXPECT_EQ(deserialize_typography_settings_value(parsed("null")).error(),
            "invalid type: null, expected struct TypographySettings");
  EXPECT_EQ(deserialize_typography_settings_value(parsed(R"(["a","b",11,1.2,0.5,1.5])")).error(),
            "invalid length 6, expected struct TypographySettings with 10 elements");
  // Seven values are accepted where six are refused: the first seven fields are required, and the
  // remaining ones may be missing from the end of the list and read as absent.
  auto typography = deserialize_typography_settings_value(parsed(R"(["a","b",11,1.2,0.5,1.5,true])"));
  ASSERT_TRUE(typography) << typography.error();
  EXPECT_FALSE(typography->body_alignment);
  // The messages from parsed values carry no line and column, as a parsed value no longer knows
  // where it stood in the text.
  EXPECT_EQ(deserialize_companion_character_value(parsed("7")).error(),
            "invalid type: integer `7`, expected string or map");
  EXPECT_EQ(*deserialize_companion_character_value(parsed(R"({"cat":null})")), CompanionCharacter::cat);
  EXPECT_EQ(deserialize_companion_character_value(parsed(R"({"cat":1})")).error(),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(
      deserialize_companion_character_value(parsed(R"("Cat")")).error(),
      "unknown variant `Cat`, expected one of `goose`, `dragon`, `unicorn`, `bookworm`, `penguin`, `cat`");
  const json::NamedReaders* character = json::named_readers_of(json::type_ops_v<CompanionCharacter>);
  ASSERT_NE(character, nullptr);
  // Checks the text route separately from the parsed values above: the registered entry must be
  // the wrapper around this type's own JSON reader. The inner parentheses again protect the comma
  // between template arguments from the macro.
  EXPECT_EQ(character->text, (&json::text_reader<CompanionCharacter, &read_companion_character_json>));
}

}  // namespace
}  // namespace sorvel::model
