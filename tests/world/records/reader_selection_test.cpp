// The records of a World reader selection.
#include "model/world/reader_selection.hpp"

#include "model/world/records/record_keys.hpp"
#include "tests/records/cases.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_only_error;
using testing::value_read;

// The key identifier numbers the members in order and refuses any other key, by case too; the
// text and value readers of the record refuse such a key with its words.
TEST(ReaderSelectionRecords, KeysAreFoundThroughTheSelectionsIdentifier) {
  // The numbers count from 0 in the order the refusal message lists the keys: `entryIds` is 0,
  // `includeCanvasDrawings` is the eighth key and so 7, and `mapPresentation`, the tenth, is 9.
  // Moving a member shifts every number after it.
  EXPECT_EQ(world_reader::selection_field_from_key("entryIds").value(), 0u);
  EXPECT_EQ(world_reader::selection_field_from_key("includeCanvasDrawings").value(), 7u);
  EXPECT_EQ(world_reader::selection_field_from_key("mapPresentation").value(), 9u);
  // The message is kept as a string of its own because the result it comes from is gone at the end
  // of this statement. It is first held against the literal text, then serves as the expected
  // message of the record's own readers below.
  const std::string refused = world_reader::selection_field_from_key("EntryIds").error();
  EXPECT_EQ(refused,
            "unknown field `EntryIds`, expected one of `entryIds`, `mediaReferences`, `mediaPlayback`, "
            "`modelReferences`, `imageNames`, `horizon`, `allowExternalLinks`, `includeCanvasDrawings`, "
            "`cards`, `mapPresentation`");
  EXPECT_FALSE(world_reader::selection_field_from_key("").ok());
  // This text lacks `entryIds` as well, so the row also settles which fault wins: the unknown key
  // is reported before the missing one.
  testing::run_cases({
      {"selection key in other case", value_error<world_reader::Selection>,
       R"({"EntryIds":[],"imageNames":[],"horizon":null,"allowExternalLinks":false})", refused},
  });
}

// A choice reads from an object or from an array in member order. A short array is reported with
// the position that found no element: `["e"]` fills position 0, so the message says length 1. A
// long one is reported with its full count, 3 for `["e","r","x"]`. A wrong kind stops the read at
// once, which is why `{"entryId":1}` complains of the integer and not of the missing
// `referenceId`.
TEST(ReaderSelectionRecords, ReferenceChoices) {
  testing::run_cases({
      {"choice", value_error<ReferenceChoice>, R"({"entryId":"e","referenceId":"r"})", ""},
      {"choice of two texts", value_error<ReferenceChoice>, R"(["e","r"])", ""},
      {"choice of three values", value_error<ReferenceChoice>, R"(["e","r","x"])",
       "invalid length 3, expected fewer elements in array"},
      {"choice of one value", value_error<ReferenceChoice>, R"(["e"])",
       "invalid length 1, expected struct ReferenceChoice with 2 elements"},
      {"choice without reference", value_error<ReferenceChoice>, R"({"entryId":"e"})",
       "missing field `referenceId`"},
      {"choice without entry", value_error<ReferenceChoice>, R"({"referenceId":"r"})",
       "missing field `entryId`"},
      {"choice with a title", value_error<ReferenceChoice>,
       R"({"entryId":"e","referenceId":"r","title":"t"})",
       "unknown field `title`, expected `entryId` or `referenceId`"},
      {"choice entry of a number", value_error<ReferenceChoice>, R"({"entryId":1})",
       "invalid type: integer `1`, expected a string"},
      {"choice as null", value_error<ReferenceChoice>, "null",
       "invalid type: null, expected struct ReferenceChoice"},
  });
  const ReferenceChoice c = value_read<ReferenceChoice>(R"(["e","r"])");
  // The parentheses around the braced value are needed: the macro would otherwise split its
  // arguments at the comma inside the braces.
  EXPECT_EQ(c, (ReferenceChoice{"e", "r"}));
  // Writing gives the keyed form even though the choice was read from an array, so the positional
  // form is accepted on input but not kept.
  EXPECT_EQ(json::write_compact(c), R"({"entryId":"e","referenceId":"r"})");
  testing::expect_round_trip(c);
}

using world_reader::Selection;

// The four required keys without their braces, so that a case can add more members before closing
// the object. An addition has to begin with its own comma.
const std::string kSelection = R"("entryIds":["e"],"imageNames":[],"horizon":null,"allowExternalLinks":true)";

TEST(ReaderSelectionRecords, TheSelectionArgument) {
  const std::string keys =
      "`entryIds`, `mediaReferences`, `mediaPlayback`, `modelReferences`, `imageNames`, `horizon`, "
      "`allowExternalLinks`, `includeCanvasDrawings`, `cards`, `mapPresentation`";
  // Positions explain the odd lengths here. `[[],[],false]` fills 0 to 2, position 3
  // (`modelReferences`) may be missing, and position 4 (`imageNames`) may not, hence "length 4"
  // for three elements. With six elements the gap is at position 6, `allowExternalLinks`. Seven
  // are enough because the last three members have defaults. For `horizon`, 4294967295 is the
  // largest u32 and passes, while 3.0 is refused for being written as a floating point number,
  // whole or not.
  testing::run_cases({
      {"the four required keys", value_error<Selection>, "{" + kSelection + "}", ""},
      {"without horizon", value_error<Selection>,
       R"({"entryIds":[],"imageNames":[],"allowExternalLinks":true})", "missing field `horizon`"},
      {"without entries and images", value_error<Selection>, R"({"horizon":null,"allowExternalLinks":true})",
       "missing field `entryIds`"},
      {"an extra key", value_error<Selection>, "{" + kSelection + R"(,"theme":1})",
       "unknown field `theme`, expected one of " + keys},
      {"an extra key after a bad value", value_only_error<Selection>,
       "{" + kSelection + R"(,"cards":7,"theme":1})",
       "invalid type: integer `7`, expected struct CardSelection"},
      {"horizon 4294967295", value_error<Selection>,
       R"({"entryIds":[],"imageNames":[],"horizon":4294967295,)"
       R"("allowExternalLinks":false})",
       ""},
      {"horizon 3.0", value_error<Selection>,
       R"({"entryIds":[],"imageNames":[],"horizon":3.0,"allowExternalLinks":false})",
       "invalid type: floating point `3.0`, expected u32"},
      {"horizon -1", value_error<Selection>,
       R"({"entryIds":[],"imageNames":[],"horizon":-1,"allowExternalLinks":false})",
       "invalid value: integer `-1`, expected u32"},
      {"null cards", value_error<Selection>, "{" + kSelection + R"(,"cards":null})", ""},
      {"cards of no elements", value_error<Selection>, "{" + kSelection + R"(,"cards":[]})",
       "invalid length 0, expected struct CardSelection with 1 element"},
      {"cards of one empty list", value_error<Selection>, "{" + kSelection + R"(,"cards":[[]]})", ""},
      {"a map presentation of two", value_error<Selection>,
       "{" + kSelection + R"(,"mapPresentation":["f",true]})",
       "invalid length 2, expected struct MapPresentation with 3 elements"},
      {"a map presentation as text", value_error<Selection>, "{" + kSelection + R"(,"mapPresentation":"f"})",
       "invalid type: string \"f\", expected struct MapPresentation"},
      {"seven elements", value_error<Selection>, R"([[],[],false,[],[],null,true])", ""},
      {"three elements", value_error<Selection>, R"([[],[],false])",
       "invalid length 4, expected struct Selection with 10 elements"},
      {"six elements", value_error<Selection>, R"([[],[],false,[],[],null])",
       "invalid length 6, expected struct Selection with 10 elements"},
      {"no elements", value_error<Selection>, "[]",
       "invalid length 0, expected struct Selection with 10 elements"},
      {"eleven elements", value_only_error<Selection>, R"([[],[],false,[],[],null,true,false,null,null,1])",
       "invalid length 11, expected fewer elements in array"},
      {"a string", value_error<Selection>, R"("all")",
       "invalid type: string \"all\", expected struct Selection"},
      {"null", value_error<Selection>, "null", "invalid type: null, expected struct Selection"},
  });
  // The shortest accepted array: seven elements, with the three trailing members left to their
  // defaults, which the next two checks look at.
  const Selection s = value_read<Selection>(R"([["e"],[],false,[],[],null,true])");
  EXPECT_FALSE(s.include_canvas_drawings);
  EXPECT_FALSE(s.cards.has_value());
  testing::expect_round_trip(s);
  // The form the reader's revision takes: every key but the two empty lists, null included.
  EXPECT_EQ(json::write_compact(s),
            R"({"entryIds":["e"],"mediaPlayback":false,"imageNames":[],"horizon":null,)"
            R"("allowExternalLinks":true,"includeCanvasDrawings":false,"cards":null,)"
            R"("mapPresentation":null})");
  // Starting from the short selection keeps its required members, so the differences in the
  // written text come from the four assignments that follow.
  Selection full = s;
  full.media_references = {{"e", "r"}};
  full.model_references = {{"e", "m.glb"}};
  // The outer braces build the record and the inner ones its list of one column, written as
  // `"columnIds":["c"]`.
  full.cards = CardSelection{{"c"}};
  full.map_presentation = MapPresentation{"fine", true, ""};
  // Both reference lists now hold an element, so their keys appear, each at its place in the
  // member order and not at the end. The empty credit is still written, as `"credit":""`.
  EXPECT_EQ(
      json::write_compact(full),
      R"({"entryIds":["e"],"mediaReferences":[{"entryId":"e","referenceId":"r"}],"mediaPlayback":false,)"
      R"("modelReferences":[{"entryId":"e","asset":"m.glb"}],"imageNames":[],"horizon":null,)"
      R"("allowExternalLinks":true,"includeCanvasDrawings":false,"cards":{"columnIds":["c"]},)"
      R"("mapPresentation":{"frame":"fine","title":true,"credit":""}})");
  testing::expect_round_trip(full);
}

// The named readers the reader commands use: the selection by key or position, its map
// presentation with null as none.
TEST(ReaderSelectionRecords, TheSelectionAndMapPresentationReaders) {
  // Turns text into the parsed value that the named readers take. It unwraps the result without a
  // check, so the texts passed to it must be valid JSON; the faults under test lie in the shape of
  // the value.
  const auto parse = [](const std::string& text) { return json::read_text<json::Value>(text).value(); };
  // The two forms may be mixed: the selection is given by key while its map presentation is an
  // array in the order frame, title, credit.
  auto selection = world_reader::read_reader_selection(
      parse("{" + kSelection + R"(,"mapPresentation":["folio",true,"Drawn by Ana"]})"));
  // This has to stop the test on failure, since the next line reads through the result.
  ASSERT_TRUE(selection) << selection.error();
  EXPECT_EQ(selection->map_presentation, (MapPresentation{"folio", true, "Drawn by Ana"}));
  EXPECT_EQ(world_reader::read_reader_selection(parse(R"([[],[],false])")).error(),
            "invalid length 4, expected struct Selection with 10 elements");
  // The two reference lists and the two switches refuse null, by key and by position, as any list
  // or boolean does; only `horizon`, `cards` and `mapPresentation` read null as none.
  const struct {
    std::string text;
    std::string error;
  } nulls[] = {
      {"{" + kSelection + R"(,"mediaReferences":null})", "invalid type: null, expected a sequence"},
      {"{" + kSelection + R"(,"mediaPlayback":null})", "invalid type: null, expected a boolean"},
      {"{" + kSelection + R"(,"modelReferences":null})", "invalid type: null, expected a sequence"},
      {"{" + kSelection + R"(,"includeCanvasDrawings":null})", "invalid type: null, expected a boolean"},
      {R"([["e"],null,false,[],[],null,true])", "invalid type: null, expected a sequence"},
      {R"([["e"],[],null,[],[],null,true])", "invalid type: null, expected a boolean"},
      {R"([["e"],[],false,null,[],null,true])", "invalid type: null, expected a sequence"},
      {R"([["e"],[],false,[],[],null,true,null])", "invalid type: null, expected a boolean"},
  };
  for (const auto& row : nulls) {
    // Each row reaches the reader as a parsed value. A successful read yields an empty string,
    // which cannot equal the expected message, so a null that slips through fails its row.
    auto read = world_reader::read_reader_selection(parse(row.text));
    EXPECT_EQ(read ? std::string() : read.error(), row.error) << row.text;
  }
  auto nones = world_reader::read_reader_selection(
      parse("{" + kSelection + R"(,"cards":null,"mapPresentation":null})"));
  ASSERT_TRUE(nones) << nones.error();
  // Both members are optionals, so the condition asks whether either of them is set; null must
  // have left both unset.
  EXPECT_FALSE(nones->cards || nones->map_presentation);
  // `imageNames` is a required list and refuses null just as the optional lists do: an empty list
  // has to be written as `[]`.
  EXPECT_EQ(world_reader::read_reader_selection(
                parse(R"({"entryIds":["e"],"imageNames":null,"horizon":null,"allowExternalLinks":true})"))
                .error(),
            "invalid type: null, expected a sequence");
  // Null is a successful read that holds no presentation, which differs from the error that the
  // number 7 gives below.
  EXPECT_EQ(read_map_presentation(parse("null")).value(), std::nullopt);
  EXPECT_EQ(read_map_presentation(parse(R"({"frame":"fine","title":false,"credit":""})")).value(),
            (MapPresentation{"fine", false, ""}));
  EXPECT_EQ(read_map_presentation(parse(R"(["fine",false,"",1])")).error(),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(read_map_presentation(parse(R"({"frame":"fine","title":false})")).error(),
            "missing field `credit`");
  EXPECT_EQ(read_map_presentation(parse("7")).error(),
            "invalid type: integer `7`, expected struct MapPresentation");
}

// The reader export takes any frame text and credit from the argument, then judges them.
TEST(ReaderSelectionRecords, TheMapPresentationCheck) {
  const std::string refused = kMapPresentationRefused;
  // One accented letter as its two UTF-8 bytes, spelled out so that the test does not depend on
  // the encoding of the source file.
  const std::string e_acute = "\xC3\xA9";
  std::string credit_160;
  // Builds 160 characters in 320 bytes. A limit counted in bytes would refuse this credit, a limit
  // counted in characters accepts it.
  for (int i = 0; i < 160; ++i) credit_160 += e_acute;
  struct Row {
    const char* name;
    MapPresentation presentation;
    std::string error;
  };
  // Frames are matched exactly, so `Folio` is refused for its capital, and an unnamed frame is not
  // the same as `none`. The two credits fix the limit from both sides: 160 characters in 320 bytes
  // pass, 161 characters in 161 bytes do not. Every refusal carries the one shared message,
  // whichever member caused it.
  const Row rows[] = {
      {"no frame", {"none", false, ""}, ""},
      {"the last of the nine", {"ornamental", true, "c"}, ""},
      {"a capital letter", {"Folio", true, ""}, refused},
      {"a frame outside the list", {"baroque", true, ""}, refused},
      {"no frame named", {"", true, ""}, refused},
      {"a credit of 160 two-byte characters", {"fine", true, credit_160}, ""},
      {"a credit of 161 characters", {"fine", true, std::string(161, 'c')}, refused},
  };
  for (const Row& row : rows) {
    const auto r = validate_map_presentation(row.presentation);
    EXPECT_EQ(r ? std::string() : r.error(), row.error) << row.name;
  }
  // Read first, judged after: the reader keeps a frame the check refuses.
  const auto read = value_read<MapPresentation>(R"(["Nautical",false,""])");
  // `Nautical` survives the read unchanged. Code that takes a presentation from JSON must
  // therefore still call the check before relying on the frame.
  EXPECT_EQ(read.frame, "Nautical");
}

}  // namespace
}  // namespace sorvel::model
