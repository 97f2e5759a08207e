// The World document on every road: the stored fixtures (one per family of parts) read the same
// by each reader and are written back byte for byte; malformed Worlds are refused with the
// reader's exact messages and positions.
#include "model/world/world_document.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json/field_identifiers.hpp"
#include "json/text.hpp"
#include "model/world/building/world_building.hpp"
#include "model/world/records/record_keys.hpp"

namespace sorvel::model {
namespace {

// Names the fixture files to read; a file that is not listed here is not read by the family test.
// The name carries meaning too: a family with `unknown` in it is let off the byte comparison,
// because its extra keys are lost on writing. A new fixture with such keys needs that word in its
// name.
const char* const kFamilies[] = {
    "minimal", "entries", "timeline", "systems",        "knowledge",   "reviews",
    "theme",   "maps",    "links",    "bible",          "held",        "drawn_maps",
    "unknown", "boards",  "rooms",    "world_building", "studio_maps", "unknown_boards_maps"};

// Reads a file whole, by a name relative to the fixture directory, so `../maps/positional` reaches
// a neighbouring one. A missing file gives an empty text, which is reported here under its name;
// the check does not end the test, and the empty text is still returned.
std::string fixture(const std::string& family) {
  // Binary mode keeps the bytes as stored. The tests compare written Worlds with this text byte
  // for byte, and a translation of line ends on reading would upset that.
  std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/world/document/" + family + ".json",
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  EXPECT_FALSE(out.str().empty()) << family;
  return out.str();
}

// Parses text that a test takes to be good JSON. If it is not, a failure is recorded and null is
// returned, because googletest's ASSERT macros cannot be used in a function that returns a value.
// The test then goes on with the null.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << (v ? "" : v.error());
  return v ? std::move(v).value() : json::Value();
}

// The positional form of a keyed World object: the 27 values in declared order, null for an
// absent part and the empty value of a missing list, map or text.
json::Value positional(const json::Value& object) {
  // The order is the data here, since an array element is known by its index alone:
  // `worldBuilding` is 0, `schemaVersion` 5, `id` 10, `updatedAt` 13 and `bible` 26. Two names
  // swapped would put values into the wrong fields. The order also explains a message below: an
  // empty array is refused with length 10, as `id` is the first element that cannot be left out.
  static const char* const keys[] = {"worldBuilding",
                                     "theme",
                                     "wikiPages",
                                     "assistanceDecisions",
                                     "knowledge",
                                     "schemaVersion",
                                     "propertyTemplates",
                                     "writingLinks",
                                     "changeReviews",
                                     "changeReviewDrafts",
                                     "id",
                                     "name",
                                     "createdAt",
                                     "updatedAt",
                                     "description",
                                     "coverImage",
                                     "entities",
                                     "relations",
                                     "layout",
                                     "calendar",
                                     "tracks",
                                     "events",
                                     "maps",
                                     "drawnMaps",
                                     "boards",
                                     "systems",
                                     "bible"};
  // The filler has to fit its field, since null is refused for `description` and `entities`, for
  // example. These lists hold strings and not character pointers, so `std::find` compares the
  // letters of `key` and not its address.
  const std::vector<std::string> empty_texts = {"description", "coverImage"};
  const std::vector<std::string> maps = {"layout"};
  // The fields for which null is accepted and means that the part is absent, as the test of null
  // parts below shows.
  const std::vector<std::string> parts = {"worldBuilding", "theme",    "knowledge",
                                          "schemaVersion", "calendar", "bible"};
  json::Array out;
  // Walks the names above and not the object's own members, so a top-level key the World does not
  // know is left behind. Records inside the members are copied as they are, with their unknown
  // keys.
  for (const char* key : keys) {
    if (const json::Value* v = object.find(key)) {
      out.push_back(*v);
    } else if (std::find(parts.begin(), parts.end(), key) != parts.end()) {
      out.emplace_back();
    } else if (std::find(empty_texts.begin(), empty_texts.end(), key) != empty_texts.end()) {
      out.emplace_back(std::string());
    } else if (std::find(maps.begin(), maps.end(), key) != maps.end()) {
      out.emplace_back(json::Object{});
    } else {
      // Whatever is not named in the three groups takes an empty list. That would include the four
      // required texts: for an object without `id` the array would carry a list in its place and
      // could not be read. The object passed in has to hold them.
      out.emplace_back(json::Array{});
    }
  }
  return json::Value(std::move(out));
}

// The World read from text is the reference, and the results of the other readers are compared
// with it, so a difference there means that two roads disagree. The comparison of the written
// bytes with the stored file is what judges the reference itself.
TEST(WorldDocumentFixtures, EveryRoadReadsTheSameWorldAndWritingGivesTheSameBytes) {
  for (const char* family : kFamilies) {
    // Adds the family to the failure messages of this turn, since most checks below do not name
    // it.
    SCOPED_TRACE(family);
    const std::string stored = fixture(family);
    auto from_text = world_from_json_text(stored);
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    const World& world = from_text.value();

    const json::Value value = parsed(stored);
    // A copy made before the borrowing reader runs. Without it there would be nothing to show
    // whether that reader moved a part out of `value`, and the later roads would then be given a
    // damaged input.
    const json::Value before = value;
    auto borrowed = deserialize_world_value_ref(value);
    ASSERT_TRUE(borrowed.ok()) << borrowed.error();
    EXPECT_TRUE(borrowed.value() == world);
    EXPECT_TRUE(value == before) << "the borrowed value changed";

    // The owning reader gets its own copy, as `value` is read again by the roads below.
    auto owned = deserialize_world_value(json::Value(value));
    ASSERT_TRUE(owned.ok()) << owned.error();
    EXPECT_TRUE(owned.value() == world);

    // A command argument is an object that holds the World under a key, so the value is wrapped in
    // one first.
    auto argument = world_command_argument(json::Value(json::Object{{"world", value}}), "world");
    ASSERT_TRUE(argument.ok()) << argument.error();
    EXPECT_TRUE(argument.value() == world);

    // Here the tracked reader is judged by its World alone. The collected pointers are not
    // compared, because some families do hold unknown keys.
    json::UnknownKeyPointers unknown;
    auto tracked = deserialize_world_value_e(value, unknown);
    ASSERT_TRUE(tracked.ok()) << tracked.error();
    EXPECT_TRUE(tracked.value() == world);

    // Turns the World itself into an array while the records inside keep the form of the fixture.
    // The array is then read twice, as a value and as text, since the two readers take elements in
    // different ways: one knows the length beforehand, the other finds the end as it reads.
    const json::Value array = positional(value);
    auto from_array = deserialize_world_value_ref(array);
    ASSERT_TRUE(from_array.ok()) << from_array.error();
    EXPECT_TRUE(from_array.value() == world);
    auto array_text = world_from_json_text(json::write_compact(array));
    ASSERT_TRUE(array_text.ok()) << array_text.error();
    EXPECT_TRUE(array_text.value() == world);

    // The stored form is the pretty form; the unknown keys of one fixture are dropped on writing.
    const std::string written = world_to_pretty_json(world);
    if (std::string(family).find("unknown") == std::string::npos) {
      EXPECT_EQ(written, stored);
    }
    // The compact form is not compared by bytes but read back, so this check also holds for the
    // families with unknown keys: what is dropped on writing was not part of `world` to begin
    // with.
    std::string compact;
    world_to_json_writer(world, compact);
    auto again = world_from_json_text(compact);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_TRUE(again.value() == world);
    // This round trip goes through a value and produces no text, so it tests the value writer
    // apart from the two text writers above.
    auto from_value_form = deserialize_world_value_ref(write_world(world));
    ASSERT_TRUE(from_value_form.ok()) << from_value_form.error();
    EXPECT_TRUE(from_value_form.value() == world);
  }
}

// Every map record of a World given in its positional form (atlas maps with pins, layers,
// regions, routes and scale; drawn maps with creator settings, strokes, stamps, labels and the
// flattened picture; a studio map with style, recipe, features, geometry, labels, parent and
// floors) reads alike on every road and is written in its keyed form, byte for byte.
TEST(WorldDocumentFixtures, PositionalMapRecordsReadOnEveryRoadAndAreWrittenKeyed) {
  // The records are stored as arrays and written as objects, so the stored text cannot serve as
  // its own expectation, as it does in the test above. A second file, `../maps/written`, holds the
  // expected bytes.
  const std::string stored = fixture("../maps/positional");
  auto from_text = world_from_json_text(stored);
  ASSERT_TRUE(from_text.ok()) << from_text.error();
  const World& world = from_text.value();
  // These checks make sure that the file holds what is to be tested: roads that had lost the same
  // map would still agree with each other. They are ASSERTs because `drawn_maps[0]` is used next
  // and needs a list that is not empty.
  ASSERT_EQ(world.maps.size(), 2u);
  ASSERT_EQ(world.drawn_maps.size(), 2u);
  ASSERT_TRUE(world.drawn_maps[0].studio.has_value());

  const json::Value value = parsed(stored);
  auto borrowed = deserialize_world_value_ref(value);
  ASSERT_TRUE(borrowed.ok()) << borrowed.error();
  EXPECT_TRUE(borrowed.value() == world);
  // Reads from a copy, so that `value` is whole for the argument and the tracked reader.
  auto owned = deserialize_world_value(json::Value(value));
  ASSERT_TRUE(owned.ok()) << owned.error();
  EXPECT_TRUE(owned.value() == world);
  auto argument = world_command_argument(json::Value(json::Object{{"world", value}}), "world");
  ASSERT_TRUE(argument.ok()) << argument.error();
  EXPECT_TRUE(argument.value() == world);
  json::UnknownKeyPointers unknown;
  auto tracked = deserialize_world_value_e(value, unknown);
  ASSERT_TRUE(tracked.ok()) << tracked.error();
  EXPECT_TRUE(tracked.value() == world);
  // A positional record gives its values by place and has no keys that could be skipped, and the
  // keyed records of the file must hold no unknown key either.
  EXPECT_TRUE(unknown.pointers().empty());

  const std::string written = world_to_pretty_json(world);
  EXPECT_EQ(written, fixture("../maps/written"));
  // Reading the keyed form again gives the World that the positional form gave, so the change of
  // form loses nothing that equality can see.
  auto again = world_from_json_text(written);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again.value() == world);
}

// The input gives its keys in another order than the expected text, which shows that writing
// follows the declared order and not the order read. The version stays absent when the text has
// none; 37 comes in through `new_world`, which uses its third argument for both times.
TEST(WorldDocumentFixtures, AWorldOfOnlyItsFourRequiredKeysWritesThemInOrder) {
  auto w = world_from_json_text(R"({"updatedAt":"u","name":"n","createdAt":"c","id":"i"})");
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_FALSE(w->schema_version.has_value());
  EXPECT_EQ(json::write_compact(*w), R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u"})");
  EXPECT_EQ(json::write_compact(new_world("i", "n", "t")),
            R"({"schemaVersion":37,"id":"i","name":"n","createdAt":"t","updatedAt":"t"})");
  // A description of one space is text; an empty one is left out.
  EXPECT_EQ(
      json::write_compact(world_from_json_text(R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u",)"
                                               R"("description":" ","coverImage":""})")
                              .value()),
      R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","description":" "})");
}

// For the six parts given here, null means the same as a missing key, and neither is written back.
// In the `layout` map a repeated key is accepted and the later one counts, while a repeated field
// of a record is refused in text, as the cases with two `id` or two `theme` keys below show.
TEST(WorldDocumentFixtures, NullPartsAndRepeatedLayoutKeys) {
  auto w = world_from_json_text(
      R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","calendar":null,"schemaVersion":null,)"
      R"("worldBuilding":null,"theme":null,"bible":null,"knowledge":null,"layout":{"e":[10,2.5],"e":[3,4]}})");
  ASSERT_TRUE(w.ok()) << w.error();
  // The coordinates come back as floating-point numbers, so `[3,4]` is written `[3.0,4.0]`. The
  // earlier position `[10,2.5]` leaves no trace, and neither do the null parts.
  EXPECT_EQ(json::write_compact(*w),
            R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","layout":{"e":[3.0,4.0]}})");
  // A repeated key inside the layout map keeps the later position on the value road too.
  auto v = deserialize_world_value_ref(parsed(R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u",)"
                                              R"("layout":{"e":[10,2.5],"e":[3,4]}})"));
  ASSERT_TRUE(v.ok()) << v.error();
  EXPECT_TRUE(*v == *w);
}

// Holds 51 bytes without a brace, so together with the brace that `world` adds it fills columns 1
// to 52. The expected columns of the cases rest on this length.
const std::string kHead = R"("id":"i","name":"n","createdAt":"c","updatedAt":"u")";

// `members` is empty or starts with a comma, which then stands at column 53 with the first key at
// 54. In `,"schemaVersion":0` the key takes 54 to 68, the colon 69 and the number 70, the column
// its case expects. With empty members the closing brace is at 53, so a second object after it is
// refused at 54.
std::string world(const std::string& members) { return "{" + kHead + members + "}"; }

// `nested_arrays(2)` is `[[]]`. The opening brackets come first, so the bracket of a given depth
// is easy to place: a story that starts at column 302 and has 124 arrays is refused at 425, its
// 124th bracket, and one of 123 arrays ends at 547.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A drawn map with the fields it needs, so that a refusal comes from the studio map. `studio` is
// raw JSON and starts at column 122: the text `"map"` is refused at its closing quote, column 126.
std::string drawn_map_holding(const std::string& studio) {
  return R"(,"drawnMaps":[{"id":"d","name":"n","widthIn":1,"heightIn":1,"studio":)" + studio + "}]";
}

// A studio map of its required keys, with `more` members after them.
std::string studio_map(const std::string& more = "") {
  // `more` is empty or starts with a comma. The fixed members take 171 bytes, so inside
  // `drawn_map_holding` the added text starts at column 293; in `,"title":"t"` the unknown key
  // ends at 300, where it is refused. An added key may also repeat one from above, which is how
  // the case with two generator versions is made.
  return R"({"version":1,"generatorVersion":1,"kind":"realm","theme":"vellum","width":800,"height":600,)"
         R"("recipe":{"seed":"s","size":"small","water":"coast","density":0.5},"features":[])" +
         more + "}";
}

struct Malformed {
  const char* name;
  std::string input;
  std::string text_message;   // with its position
  // A third form, `-`, marks text that does not parse as JSON, so that the value road is left out.
  // A message of its own is needed where the roads differ: for a repeated key, of which the parsed
  // value keeps the later, and for an array with too many elements, whose full length the value
  // road knows.
  std::string value_message;  // "" when it is the text's without the position
};

// Messages are compared to the letter, so a reworded refusal or one that moves by a byte fails
// here. Each input goes through the text reader and, where it parses, through the borrowing and
// the tracked reader, which must agree with each other.
TEST(WorldDocumentErrors, MalformedWorldsGiveTheReadersMessages) {
  // Made into a string so that the position can be joined to it with `+`.
  const std::string unsupported = std::string(kUnsupportedWorldSchemaVersion);
  // A refusal met while reading stands where the reading stopped, and one from a later check
  // stands at the end of what was checked: a studio map with an unknown key is refused at that
  // key, column 300, but one with an empty floor list at its closing brace, column 305. A short
  // array is reported with the first element that cannot be left out, so no elements and ten both
  // give length 10, and thirteen give 13, the index of `updatedAt`.
  const std::vector<Malformed> cases = {
      {"a null root", "null", "invalid type: null, expected struct World at line 1 column 4", ""},
      {"a string root", R"("w")", "invalid type: string \"w\", expected struct World at line 1 column 3", ""},
      {"a number root", "5", "invalid type: integer `5`, expected struct World at line 1 column 1", ""},
      {"a boolean root", "true", "invalid type: boolean `true`, expected struct World at line 1 column 4",
       ""},
      {"nothing", "  ", "EOF while parsing a value at line 1 column 2", "-"},
      {"a byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1", "-"},
      {"a second object after the first", world("") + "{}", "trailing characters at line 1 column 54", "-"},
      {"without id and name", R"({"createdAt":"c","updatedAt":"u"})",
       "missing field `id` at line 1 column 33", ""},
      {"without both times", R"({"id":"i","name":"n"})", "missing field `createdAt` at line 1 column 21", ""},
      {"without updatedAt", R"({"id":"i","name":"n","createdAt":"c"})",
       "missing field `updatedAt` at line 1 column 37", ""},
      {"a null name", R"({"name":null})", "invalid type: null, expected a string at line 1 column 12", ""},
      {"a null description", world(R"(,"description":null)"),
       "invalid type: null, expected a string at line 1 column 71", ""},
      {"null entities", world(R"(,"entities":null)"),
       "invalid type: null, expected a sequence at line 1 column 68", ""},
      {"entities as an object", world(R"(,"entities":{})"),
       "invalid type: map, expected a sequence at line 1 column 64", ""},
      {"schema version 0", world(R"(,"schemaVersion":0)"), unsupported + " at line 1 column 70", ""},
      {"schema version 38", world(R"(,"schemaVersion":38)"), unsupported + " at line 1 column 71", ""},
      {"schema version past 32 bits", world(R"(,"schemaVersion":4294967296)"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 79", ""},
      {"schema version 2.5", world(R"(,"schemaVersion":2.5)"),
       "invalid type: floating point `2.5`, expected u32 at line 1 column 72", ""},
      {"schema version 2.0", world(R"(,"schemaVersion":2.0)"),
       "invalid type: floating point `2.0`, expected u32 at line 1 column 72", ""},
      {"schema version -1", world(R"(,"schemaVersion":-1)"),
       "invalid value: integer `-1`, expected u32 at line 1 column 71", ""},
      {"schema version as text", world(R"(,"schemaVersion":"37")"),
       "invalid type: string \"37\", expected u32 at line 1 column 73", ""},
      {"theme null, then theme again", world(R"(,"theme":null,"theme":{})"),
       "duplicate field `theme` at line 1 column 73", "missing field `version`"},
      {"id given twice", R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14",
       "missing field `name`"},
      {"an empty array", "[]", "invalid length 10, expected struct World with 27 elements at line 1 column 2",
       ""},
      {"an array of ten", "[null,null,[],[],null,37,[],[],[],[]]",
       "invalid length 10, expected struct World with 27 elements at line 1 column 37", ""},
      {"an array ending before updatedAt", R"([null,null,[],[],null,37,[],[],[],[],"i","n","c"])",
       "invalid length 13, expected struct World with 27 elements at line 1 column 49", ""},
      {"an array of 28",
       R"([null,null,[],[],null,37,[],[],[],[],"i","n","c","u","","",[],[],{},null,[],[],[],[],[],[],null,1])",
       "trailing characters at line 1 column 97", "invalid length 28, expected fewer elements in array"},
      {"a position of one number", world(R"(,"layout":{"e":[1]})"),
       "invalid length 1, expected an array of length 2 at line 1 column 70", ""},
      {"a position of three numbers", world(R"(,"layout":{"e":[1,2,3]})"),
       "trailing characters at line 1 column 73", "invalid length 3, expected fewer elements in array"},
      {"an unknown link mode", world(R"(,"writingLinks":[{"bookId":"b","mode":"always","rules":[]}])"),
       "unknown variant `always`, expected one of `automatic`, `suggest`, `off` at line 1 column 98", ""},
      {"an unknown kind of reviewed change",
       world(R"(,"changeReviews":[{"id":"r","worldId":"w","acceptedAt":"t",)"
             R"("change":{"kind":"colour"}}])"),
       "unknown variant `colour`, expected one of `birth`, `pin`, `rule` at line 1 column 136", ""},
      {"an entry without a name", world(R"(,"entities":[{"id":"e","kind":"person"}])"),
       "missing field `name` at line 1 column 91", ""},
      {"a relation of three elements", world(R"(,"relations":[["r","a","b"]])"),
       "invalid length 3, expected struct WorldRelation with 6 elements at line 1 column 79", ""},
      // A studio map's story is parsed whole before it is checked: the World object, its list, the
      // drawn map and the studio map are four levels above it.
      {"127 levels inside the World",
       world(drawn_map_holding(studio_map(R"(,"story":)" + nested_arrays(123)))),
       "The map has invalid story object shape; the saved map has not been changed. at line 1 column 547",
       ""},
      {"128 levels inside the World",
       world(drawn_map_holding(studio_map(R"(,"story":)" + nested_arrays(124)))),
       "recursion limit exceeded at line 1 column 425", "-"},
      // A studio map is read, then checked; either refusal refuses the World.
      {"a studio map as text", world(drawn_map_holding(R"("map")")),
       "invalid type: string \"map\", expected struct StudioMapWire at line 1 column 126", ""},
      {"a studio map with a title", world(drawn_map_holding(studio_map(R"(,"title":"t")"))),
       "unknown field `title`, expected one of `version`, `generatorVersion`, `kind`, `theme`, "
       "`customStyle`, "
       "`width`, `height`, `recipe`, `features`, `parent`, `showGrid`, `showLabels`, `floors`, "
       "`floorDetails`, "
       "`activeFloor`, `story` at line 1 column 300",
       ""},
      {"a studio map naming its generator twice",
       world(drawn_map_holding(studio_map(R"(,"generatorVersion":2)"))),
       "duplicate field `generatorVersion` at line 1 column 311",
       "Unsupported map studio version; open it with a compatible Sorvel."},
      {"a studio map of version 2",
       world(drawn_map_holding(
           R"({"version":2,"generatorVersion":1,"kind":"realm","theme":"vellum","width":800,)"
           R"("height":600,"recipe":{"seed":"s","size":"small","water":"coast","density":0.5},)"
           R"("features":[]})")),
       std::string(kUnsupportedMapStudioVersion) + " at line 1 column 293", ""},
      {"a studio map of no features",
       world(drawn_map_holding(R"([1,1,"realm","vellum",null,800,600,)"
                               R"({"seed":"s","size":"small","water":"coast",)"
                               R"("density":0.5}])")),
       "invalid length 8, expected struct StudioMapWire with 16 elements at line 1 column 214", ""},
      {"a studio map of a floor of no names", world(drawn_map_holding(studio_map(R"(,"floors":[])"))),
       "The map studio document has invalid floor names or selection; the saved map has not been changed. at "
       "line 1 column 305",
       ""},
      {"a studio map whose story is a list", world(drawn_map_holding(studio_map(R"(,"story":[])"))),
       "The map has invalid story object shape; the saved map has not been changed. at line 1 column 303",
       ""},
      {"a studio map whose story has a plate of no view",
       world(drawn_map_holding(studio_map(R"(,"story":{"version":1,"plates":[{"id":"p","name":"n"}]})"))),
       "The map has invalid story object shape; the saved map has not been changed. at line 1 column 347",
       ""},
      {"a studio map whose story scene repeats",
       world(
           drawn_map_holding(studio_map(R"(,"story":{"version":1,"scenes":[{"id":"s","name":"n","actors":[],)"
                                        R"("beats":[]},{"id":"s","name":"m","actors":[],"beats":[]}]})"))),
       "The map has invalid story scenes; the saved map has not been changed. at line 1 column 415", ""},
      {"a voice memo of no length",
       world(R"(,"entities":[{"id":"e","kind":"k","name":"n","voiceMemos":[{"id":)"
             R"("0f8fad5b-d9cb-469f-a165-000000000004","title":"t","asset":)"
             R"("voice-0f8fad5b-d9cb-469f-a165-000000000004.wav","durationMs":0}]}])"),
       "Invalid World voice memos. The original has not been changed. at line 1 column 241", ""},
      {"a voice memo with an extra key",
       world(R"(,"entities":[{"id":"e","kind":"k","name":"n","voiceMemos":[)"
             R"({"id":"x","language":"en"}]}])"),
       "unknown field `language`, expected one of `id`, `title`, `asset`, `durationMs`, `transcript`, `note` "
       "at "
       "line 1 column 131",
       ""},
      {"knowledge ids twice",
       world(R"(,"knowledge":{"propositions":[],"records":[],"decisions":[)"
             R"({"id":"d","findingId":"f","reason":"r","evidence":{"note":"n"}},)"
             R"({"id":"d","findingId":"f","reason":"r","evidence":{"note":"n"}}]})"),
       "Knowledge records need unique nonempty IDs. at line 1 column 239", ""},
      {"World building of version 2", world(R"(,"worldBuilding":{"version":2})"),
       "Invalid or unsupported World building data; the saved original has not been changed. at line 1 "
       "column 82",
       ""},
      {"World building with a repeated key", world(R"(,"worldBuilding":{"languages":[],"languages":[]})"),
       "Duplicate or excessive World building keys at line 1 column 99", ""},
      {"World building with an unknown section", world(R"(,"worldBuilding":{"maps":[]})"),
       "Invalid or unsupported World building data; the saved original has not been changed. at line 1 "
       "column 80",
       ""},
      {"World building without its version", world(R"(,"worldBuilding":{"archivedEntityIds":[]})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 93", ""},
      {"World building of version 1.0", world(R"(,"worldBuilding":{"version":1.0})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 84", ""},
      {"World building with a misspelt section", world(R"(,"worldBuilding":{"version":1,"language":[]})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 96", ""},
      {"World building of null languages", world(R"(,"worldBuilding":{"version":1,"languages":null})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 99", ""},
      {"World building of a language that is a text",
       world(R"(,"worldBuilding":{"version":1,"languages":["fen"]})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 102", ""},
      {"World building of two languages of one id",
       world(R"(,"worldBuilding":{"version":1,"languages":[{"id":"l"},{"id":"l"}]})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 118", ""},
      {"World building of an entry table that is a list",
       world(R"(,"worldBuilding":{"version":1,"entryTable":[]})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 98", ""},
      {"World building of a graph point far out",
       world(R"(,"worldBuilding":{"version":1,"graphLayout":[{"id":"e","x":100001,"y":0}]})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 126", ""},
      {"World building of a blank archived id",
       world(R"(,"worldBuilding":{"version":1,"archivedEntityIds":[" "]})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 108", ""},
      {"World building with a repeated key deep inside",
       world(R"(,"worldBuilding":{"version":1,"entryTable":{"a":[{"b":1,"b":1}]}})"),
       "Duplicate or excessive World building keys at line 1 column 113", ""},
      {"World building with a repeated key over a value too deep: the value is judged first",
       world(R"(,"worldBuilding":{"version":1,"entryTable":{"a":1,"a":)" + nested_arrays(40) + "}}"),
       "World building nesting is too deep at line 1 column 146", ""},
      {"an entry with bad media links and no name",
       world(R"(,"entities":[{"id":"e","kind":"k","mediaReferences":[{"id":"link","title":"t","url":)"
             R"("https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC"}]}])"),
       "Invalid World media references. The original has not been changed. at line 1 column 193", ""},
      {"World building 41 levels deep",
       world(R"(,"worldBuilding":{"version":1,"entryTable":{"a":)" + nested_arrays(40) + "}}"),
       "World building nesting is too deep at line 1 column 140", ""},
      {"a number 41 levels inside World building",
       world(R"(,"worldBuilding":{"version":1,"entryTable":{"a":)" + std::string(39, '[') + "0" +
             std::string(39, ']') + "}}"),
       "World building nesting is too deep at line 1 column 140", ""},
      {"World building 40 levels deep",
       world(R"(,"worldBuilding":{"version":1,"entryTable":{"a":)" + nested_arrays(39) + "}}"), "", ""},
      {"a story atlas with a misspelt list",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"route":[]}})"),
       "unknown field `route`, expected one of `routes`, `seasons`, `weather` at line 1 column 108", ""},
      {"a story atlas of null routes",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"routes":null}})"),
       "invalid type: null, expected a sequence at line 1 column 111", ""},
      {"a story atlas that is a text", world(R"(,"worldBuilding":{"version":1,"storyAtlas":"atlas"})"),
       "invalid type: string \"atlas\", expected struct StoryAtlas at line 1 column 103", ""},
      {"a route of five elements",
       world(
           R"(,"worldBuilding":{"version":1,"storyAtlas":{"routes":[["m1","c1","p1","p2","itinerary:i1"]]}})"),
       "invalid length 5, expected struct RouteChoice with 6 elements at line 1 column 145", ""},
      {"a route without its choice",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"routes":[{"map":"m","character":"c","from":"a",)"
             R"("to":"b"}]}})"),
       "missing field `choice` at line 1 column 156", ""},
      {"a route with a key it does not know",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"routes":[{"via":"x"}]}})"),
       "unknown field `via`, expected one of `map`, `character`, `from`, `to`, `choice`, `shortcut` at line "
       "1 "
       "column 120",
       ""},
      {"a shortcut of -1",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"routes":[["m","c","a","b","shortcut",-1]]}})"),
       "invalid value: integer `-1`, expected u32 at line 1 column 140", ""},
      {"a shortcut of 2.5",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"routes":[["m","c","a","b","shortcut",2.5]]}})"),
       "invalid type: floating point `2.5`, expected u32 at line 1 column 141", ""},
      {"a shortcut route spelt with a capital",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"routes":[["m","c","a","b","Shortcut",1]]}})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 139", ""},
      {"a season of fall",
       world(
           R"(,"worldBuilding":{"version":1,"storyAtlas":{"seasons":[{"month":"Harvestmoon","season":"fall"}]}})"),
       "unknown variant `fall`, expected one of `spring`, `summer`, `autumn`, `winter` at line 1 column 149",
       ""},
      {"a month season with a third key",
       world(
           R"(,"worldBuilding":{"version":1,"storyAtlas":{"seasons":[{"month":"M","season":"spring","x":1}]}})"),
       "unknown field `x`, expected `month` or `season` at line 1 column 147", ""},
      {"a weather day of 1.5",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"weather":[{"map":"m","place":"","day":1.5,)"
             R"("kind":"rain"}]}})"),
       "invalid type: floating point `1.5`, expected i64 at line 1 column 156", ""},
      {"a weather day past 2^53",
       world(R"(,"worldBuilding":{"version":1,"storyAtlas":{"weather":[["m","",9007199254740992,"rain"]]}})"),
       std::string(kWorldBuildingRefused) + " at line 1 column 142", ""},
      {"a theme of version 2",
       world(R"(,"theme":{"version":2,"preset":"paper","bodyFont":"serif","headingFont":"sans",)"
             R"("colors":{"background":"#ffffff","surface":"#ffffff","text":"#000000",)"
             R"("muted":"#000000","accent":"#000000"},"includeInReaderExport":false})"),
       "The World theme uses an unsupported version, preset or font. at line 1 column 269", ""},
      {"a theme of grey on grey",
       world(R"(,"theme":[1,"paper","serif","sans",["#555555","#ffffff","#000000","#000000","#000000"],)"
             R"(false])"),
       "World theme text and links need at least 4.5:1 contrast on both backgrounds. at line 1 column 145",
       ""},
      {"a theme with a key it does not know", world(R"(,"theme":{"version":1,"tint":"red"})"),
       "unknown field `tint`, expected one of `version`, `preset`, `bodyFont`, `headingFont`, `colors`, "
       "`includeInReaderExport`, `atmosphere` at line 1 column 80",
       ""},
      {"a theme of five elements",
       world(R"(,"theme":[1,"paper","serif","sans",["#ffffff","#ffffff","#000000","#000000","#000000"]])"),
       "invalid length 5, expected struct WorldTheme with 7 elements at line 1 column 139", ""},
      {"an atlas map first shown in book 0", world(R"(,"maps":[{"firstVisibleIn":0}])"),
       "First permitted book must be a positive whole number at line 1 column 80", ""},
      {"an atlas map without its picture", world(R"(,"maps":[{"id":"m","name":"n"}])"),
       "missing field `image` at line 1 column 82", ""},
      {"an atlas map of three elements", world(R"(,"maps":[[null,"m","n"]])"),
       "invalid length 3, expected struct WorldMap with 11 elements at line 1 column 75", ""},
      {"a region of a text", world(R"(,"maps":[{"id":"m","name":"n","image":"i","regions":["r"]}])"),
       "invalid type: string \"r\", expected struct MapRegion at line 1 column 108", ""},
      {"a drawn map without its height", world(R"(,"drawnMaps":[{"id":"d","name":"n","widthIn":1}])"),
       "missing field `heightIn` at line 1 column 99", ""},
      {"a drawn map of six elements", world(R"(,"drawnMaps":[[null,null,null,"d","n",1]])"),
       "invalid length 6, expected struct StampDocument with 13 elements at line 1 column 92", ""},
      {"a map creator of version 2", world(R"(,"drawnMaps":[{"creator":{"version":2},"id":"d"}])"),
       "Unsupported map creator version; open it with a compatible Sorvel. at line 1 column 89", ""},
      {"a drawn map's terrain of version 2", world(R"(,"drawnMaps":[{"terrainV2":{"version":2,"data":{}}}])"),
       std::string(kWorldBuildingRefused) + " at line 1 column 102", ""},
      {"a stroke point of three numbers",
       world(R"(,"drawnMaps":[{"id":"d","name":"n","widthIn":1,"heightIn":1,)"
             R"("strokes":[["s","k",[[1,2,3]]]]}])"),
       "trailing characters at line 1 column 139", "invalid length 3, expected fewer elements in array"},
      {"a stamp variant of 2.0",
       world(R"(,"drawnMaps":[{"id":"d","name":"n","widthIn":1,"heightIn":1,)"
             R"("stamps":[["s","t",1,2,1,0,2.0]]}])"),
       "invalid type: floating point `2.0`, expected u32 at line 1 column 142", ""},
      {"a writing link without a book", world(R"(,"writingLinks":[{"bookId":" ","mode":"off","rules":[]}])"),
       "Writing link preferences need a unique owning book ID. at line 1 column 108", ""},
      {"null boards", world(R"(,"boards":null)"),
       "invalid type: null, expected a sequence at line 1 column 66", ""},
      {"a null board", world(R"(,"boards":[null])"),
       "invalid type: null, expected struct BoardWire at line 1 column 67", ""},
      {"a board without a name", world(R"(,"boards":[{"id":"b"}])"),
       "missing field `name` at line 1 column 73", ""},
      {"a board panned by one number", world(R"(,"boards":[{"id":"b","name":"n","pan":[1]}])"),
       "invalid length 1, expected an array of length 2 at line 1 column 93", ""},
      {"a board panned by three numbers", world(R"(,"boards":[{"id":"b","name":"n","pan":[1,2,3]}])"),
       "trailing characters at line 1 column 96", "invalid length 3, expected fewer elements in array"},
      {"a positional board of two texts", world(R"(,"boards":[["b","n"]])"),
       "invalid type: string \"b\", expected struct CanvasBoardExperience at line 1 column 67", ""},
      {"a card of kind card",
       world(R"(,"boards":[{"id":"b","name":"n","nodes":[{"id":"c","kind":"card","x":0,"y":0}]}])"),
       "unknown variant `card`, expected one of `note`, `entity`, `image`, `swatch`, `sample`, `junction` at "
       "line 1 column 116",
       ""},
      {"a link of kind link",
       world(R"(,"boards":[{"id":"b","name":"n","edges":[{"id":"e","from":"a","to":"b","kind":"link"}]}])"),
       "unknown variant `link`, expected `reference` or `story` at line 1 column 136", ""},
      {"a room layer with a title", world(R"(,"boards":[{"id":"b","name":"n","experience":{"title":"t"}}])"),
       "unknown field `title`, expected one of `variantGroupId`, `parentBoardId`, `scene`, `atmosphere`, "
       "`identity`, "
       "`moments` at line 1 column 105",
       ""},
      {"a moment with a pan",
       world(R"(,"boards":[{"id":"b","name":"n","experience":{"moments":[)"
             R"({"id":"m","name":"M","basis":{"kind":"day","day":1},"pan":[0,0]}]}}])"),
       "unknown field `pan`, expected one of `identity`, `entities`, `id`, `name`, `basis`, `nodes`, "
       "`edges`, `groups`, `strokes`, `ground`, `atmosphere` at line 1 column 166",
       ""},
      {"a stroke too thin",
       world(R"(,"boards":[{"id":"b","name":"n","strokes":[)"
             R"({"id":"s","name":"S","color":"#000000","width":0.25,"points":[[0,0]]}]}])"),
       "Canvas strokes need unique IDs, names, hexadecimal colors, widths from 0.5 to 64, and bounded finite "
       "points. at line 1 column 166",
       ""},
      {"groups inside each other",
       world(R"(,"boards":[{"id":"b","name":"n","groups":[)"
             R"({"id":"g","name":"G","x":0,"y":0,"groupIds":["h"]},)"
             R"({"id":"h","name":"H","x":0,"y":0,"groupIds":["g"]}]}])"),
       "Canvas groups must have valid geometry and unique, acyclic membership. at line 1 column 197", ""},
      {"a room of a capital font",
       world(R"(,"boards":[{"id":"b","name":"n","experience":{"identity":)"
             R"({"font":"Humanist","accent":"#000000","palette":[],"texture":"none"}}}])"),
       "Canvas rooms, visual identities and moments must have valid references and bounded settings. at "
       "line 1 column 179",
       ""},
      {"a refused board before a malformed one",
       world(R"(,"boards":[{"id":"b","name":"n","nodes":[)"
             R"({"id":"j","kind":"junction","x":0,"y":0,"text":"t"}]},{"id":7}])"),
       "Canvas junctions cannot contain card content or bindings. at line 1 column 146", ""},
      {"a room's moment that ends before its id",
       world(R"(,"boards":[{"id":"b","name":"n","experience":{"moments":[[null]]}}])"),
       "invalid length 2, expected struct BoardMoment with 11 elements at line 1 column 115", ""},
      {"a map route from book 0",
       world(R"(,"maps":[{"id":"m","name":"M","routes":[{"id":"r","firstVisibleIn":0}]}])"),
       "First permitted book must be a positive whole number at line 1 column 120", ""},
  };
  for (const Malformed& c : cases) {
    auto from_text = world_from_json_text(c.input);
    // A World that was read gives the empty text here. One case expects just that: World building
    // 40 levels deep is still accepted, and it marks the limit together with the refused case of
    // 41 levels.
    EXPECT_EQ(from_text ? std::string() : from_text.error(), c.text_message) << c.name;
    if (c.value_message == "-") continue;  // the text does not parse: no value to read
    auto value = json::parse(c.input);
    // Input that is not JSON has to be marked `-`, or the whole test ends here with the later
    // cases unread.
    ASSERT_TRUE(value.ok()) << c.name << ": " << value.error();
    std::string expected = c.value_message;
    // Cuts the position from the text road's message, searching from the end so that the last ` at
    // line ` is the one found. An empty message has none: `rfind` gives `npos`, `substr` returns
    // the empty text whole, and the accepted case is expected to be accepted by the value readers
    // as well.
    if (expected.empty()) expected = c.text_message.substr(0, c.text_message.rfind(" at line "));
    auto from_value = deserialize_world_value_ref(*value);
    EXPECT_EQ(from_value ? std::string() : from_value.error(), expected) << c.name;
    json::UnknownKeyPointers unknown;
    auto tracked = deserialize_world_value_e(*value, unknown);
    EXPECT_EQ(tracked ? std::string() : tracked.error(), expected) << c.name;
  }
}

// World text is judged while it is read: a value too deep is refused where it starts, past the
// reader's own nesting budget too, and an oversized list or object as soon as it passes its
// limit, before the text after it is read (here text that would not parse).
TEST(WorldDocumentErrors, WorldBuildingTextIsRefusedWhereTheLimitIsPassed) {
  // `column` is worked out from the input by a search. `find` counts from 0 and columns from 1, so
  // an index plus 1 is the column of the byte found, and the bare index is the column of the byte
  // before it.
  struct Case {
    const char* name;
    std::string input;
    std::size_t column;  // of the refused value's first byte, or after the element or member read last
    std::string_view message;
  };
  // Deeper than the 40 levels allowed in World building and also than the 127 that the reader
  // accepts in general, so the message tells which limit was met first.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::string in_building = world(R"(,"worldBuilding":{"version":1,"entryTable":{"a":)" + deep + "}}");
  const std::string in_terrain = world(
      R"(,"drawnMaps":[{"id":"d","name":"n","widthIn":1,"heightIn":1,"terrainV2":{"version":1,"data":)" +
      deep + "}}]");
  std::string elements;
  // The last of these elements, number 1,000,001, is where the refusal is expected. The `x` put
  // after them is not JSON, so a reader that went on would give a message about syntax instead.
  // The elements are numbers although the list is one of ids: its size is judged before its
  // content.
  for (int i = 0; i < 1'000'001; ++i) elements += "0,";
  const std::string long_list =
      world(R"(,"worldBuilding":{"version":1,"archivedEntityIds":[)" + elements + "x]}");
  std::string members;
  // The keys run from `k0` to `k100000` and are all different, so the refusal must come from their
  // number and not from a repeated key.
  for (int i = 0; i < 100'001; ++i) members += "\"k" + std::to_string(i) + "\":0,";
  const std::string wide_object = world(R"(,"worldBuilding":{"version":1,"entryTable":{)" + members + "x}}");
  // The first of the 39 arrays is at level 2, so the innermost is at level 40 and is allowed,
  // while an element in it would be at level 41. The `x` shows the order of the two checks: the
  // level is refused before the element is parsed.
  const std::string level_forty = world(R"(,"worldBuilding":{"version":1,"entryTable":{"a":)" +
                                        std::string(39, '[') + "x" + std::string(39, ']') + "}}");
  // `find(deep) + 40` is the column of the 40th bracket, since `find` gives the index of the
  // first. `find("0,x]") + 1` is the column of the last `0` in the list. `find(",x}")` has nothing
  // added, so it points at the byte before the comma, the end of the last member read.
  const Case cases[] = {
      // "a" is at level 2, so the 40th array is the first at level 41; the refusal names its "[".
      {"200 levels below worldBuilding", in_building, in_building.find(deep) + 40, kWorldBuildingTooDeep},
      // "data" is at level 1: the 41st array is at level 41.
      {"200 levels below a terrain", in_terrain, in_terrain.find(deep) + 41, kWorldBuildingTooDeep},
      {"a list of 1,000,001 before a fault", long_list, long_list.find("0,x]") + 1,
       kWorldBuildingArrayTooLarge},
      {"an object of 100,001 before a fault", wide_object, wide_object.find(",x}"), kWorldBuildingKeys},
      // An element of a list at level 40 is refused before the reader starts on it.
      {"a list at level 40 holding a fault", level_forty, level_forty.find("x]") + 1, kWorldBuildingTooDeep},
  };
  for (const Case& c : cases) {
    auto read = world_from_json_text(c.input);
    // An ASSERT, because the next check asks for `error()`, which a World that was read does not
    // have.
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error(), std::string(c.message) + " at line 1 column " + std::to_string(c.column))
        << c.name;
  }
}

// The value road meets members in byte order of their keys, the text road in the order written.
TEST(WorldDocumentErrors, TheValueRoadReportsTheFirstRefusalInKeyOrder) {
  // The decision's id is a single space, which is refused like an empty one. This gives the World
  // a fault of its own beside the unsupported version.
  const std::string bad_knowledge =
      R"("knowledge":{"propositions":[],"records":[],"decisions":[{"id":" ","findingId":"f","reason":"r",)"
      R"("evidence":{"note":"n"}}]})";
  // Two faults in one World, with the version written first. In byte order `knowledge` comes
  // before `schemaVersion`, so the roads meet the faults in opposite order: the text road names
  // the version, the value road the knowledge ids.
  const std::string text = world(R"(,"schemaVersion":38,)" + bad_knowledge);
  // With position 0, `rfind` can match nowhere but at the start, so this asks that the message
  // begin with the refusal of the version and leaves the column open.
  EXPECT_EQ(
      world_from_json_text(text).error().rfind(std::string(kUnsupportedWorldSchemaVersion) + " at line 1", 0),
      0u);
  EXPECT_EQ(deserialize_world_value_ref(parsed(text)).error(), "Knowledge records need unique nonempty IDs.");
  // In the positional form the version (position 5) comes before the templates' position 6.
  EXPECT_EQ(deserialize_world_value_ref(
                parsed(R"([null,null,[],[],null,38,[{"id":"t"}],[],[],[],"i","n","c","u"])"))
                .error(),
            std::string(kUnsupportedWorldSchemaVersion));
}

// Boards as canvas rooms: a parent chain of a room and 64 ancestors passes, one more or a cycle
// refuses the World; a parent naming no board ends the chain.
TEST(WorldDocumentErrors, CanvasRoomChains) {
  // Builds rooms `r0`, `r1` and so on, each with the next as its parent, and gives the last one
  // `last_parent`. `chain(3, "r0")` leads from r0 to r1 to r2 and back to r0, which is a cycle; a
  // name that no board has gives a chain with an end.
  auto chain = [](int rooms, const std::string& last_parent) {
    std::string out = "[";
    for (int i = 0; i < rooms; ++i) {
      const std::string parent = i + 1 < rooms ? "r" + std::to_string(i + 1) : last_parent;
      out += (i ? "," : "") + std::string(R"({"id":"r)") + std::to_string(i) +
             R"(","name":"Room","experience":{"parentBoardId":")" + parent + "\"}}";
    }
    return out + "]";
  };
  // Gives the message of the refusal, or the empty text when the World is read. `boards` is the
  // whole list with its brackets.
  auto read = [](const std::string& boards) {
    auto w = deserialize_world_value_ref(parsed(world(R"(,"boards":)" + boards)));
    return w ? std::string() : w.error();
  };
  const std::string refused = "Canvas rooms cannot contain a parent cycle or more than 64 nested rooms.";
  // In a chain of 65 rooms `r0` has the ancestors `r1` to `r64`, which is 64 and still allowed.
  // With 66 rooms it has 65 and the World is refused, so the two checks hold the limit from both
  // sides.
  EXPECT_EQ(read(chain(65, "nowhere")), "");
  EXPECT_EQ(read(chain(66, "nowhere")), refused);
  EXPECT_EQ(read(chain(3, "r0")), refused);
  // Two boards of one id: a parent link leads to the later of them. Through the later `a`, `c`
  // heads a chain of 66; through the earlier one, of two.
  const std::string plain_a = R"({"id":"a","name":"A"},)";
  const std::string deep_a = R"({"id":"a","name":"A","experience":{"parentBoardId":"r0"}},)";
  // Ends in a comma, like the two boards above, because more of the list follows it.
  const std::string child = R"({"id":"c","name":"C","experience":{"parentBoardId":"a"}},)";
  // `substr(1)` drops the opening bracket of the chain, so that its rooms `r0` to `r63` join this
  // list. Through the later `a` the line is `c`, `a` and 64 rooms, 66 in all. In the second list
  // the earlier `a` still heads a line of its own, but one of 65, which passes; that World is
  // accepted because `c` leads to the plain `a`.
  EXPECT_EQ(read("[" + plain_a + child + deep_a + chain(64, "nowhere").substr(1)), refused);
  EXPECT_EQ(read("[" + deep_a + child + plain_a + chain(64, "nowhere").substr(1)), "");
  // A room that is its own parent is refused by its own check, before the list is whole.
  EXPECT_EQ(read(R"([{"id":"a","name":"A","experience":{"parentBoardId":"a"}}])"),
            "Canvas rooms, visual identities and moments must have valid references and bounded settings.");
  // The text road must give the same refusal with a position added. The two rooms here are each
  // other's parent, so neither is refused by the check for a room that is its own parent, and the
  // cycle is found over the list.
  EXPECT_EQ(
      world_from_json_text(world(R"(,"boards":)" + chain(2, "r0"))).error().rfind(refused + " at line 1", 0),
      0u);
}

// JSON held as bytes: a string that is not UTF-8 fails the World where it stands, in a card's
// text as in a saved moment's name; outside a string such a byte is malformed JSON. The
// skipped-key report names a card's unknown key by its pointer, and never passes over a key of a
// record that refuses it.
TEST(WorldDocumentErrors, TheBytesRoadAndTheSkippedKeyReport) {
  // The byte has a literal of its own, because a raw string would keep the escape as four plain
  // characters. The value 0xFF does not occur in UTF-8 at all.
  const std::string card =
      R"(,"boards":[{"id":"b","name":"n","nodes":[{"id":"c","kind":"note","x":0,"y":0,"text":"a)"
      "\xFF"
      R"("}]}])";
  // 0xC3 opens a two-byte character in UTF-8, and the quote after it cannot be its second byte, so
  // the character is cut short. Together with the card this covers a byte that is wrong by itself
  // and one that is wrong for what follows.
  const std::string moment = R"(,"boards":[{"id":"b","name":"n","experience":{"moments":[{"id":"m","name":")"
                             "\xC3"
                             R"(","basis":{"kind":"day","day":1}}]}}])";
  for (const std::string& members : {card, moment}) {
    auto read = world_from_json_bytes(world(members));
    ASSERT_FALSE(read.ok()) << members;
    // The start of the message is compared and the column left open, as the byte stands at another
    // place in each of the two inputs.
    EXPECT_EQ(read.error().rfind("invalid unicode code point at line 1", 0), 0u) << read.error();
  }
  // After the comma a key should begin, so the byte is met outside a string. The check fixes no
  // message; it asks for a refusal that does not speak of unicode.
  auto outside = world_from_json_bytes(world(",\xFF"));
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().find("invalid unicode"), std::string::npos) << outside.error();
  // The collector belongs to the caller, who can look at it after the reading, even when the World
  // was refused.
  auto reported = [](const std::string& text, json::UnknownKeyPointers& keys) {
    return deserialize_world_value_reporting_skipped_keys(parsed(text), keys);
  };
  // The first card has no extra key and the second has one, so the pointer must carry the index 1.
  // A report that lost count of the cards would name the wrong one.
  json::UnknownKeyPointers keys;
  ASSERT_TRUE(
      reported(world(R"(,"boards":[{"id":"b","name":"n","nodes":[{"id":"a","kind":"note","x":0,"y":0},)"
                     R"({"id":"c","kind":"note","x":0,"y":0,"a/b~":1}]}])"),
               keys)
          .ok());
  // Both characters that have a meaning in a pointer are escaped, `/` as `~1` and `~` as `~0`, so
  // the key `a/b~` becomes `a~1b~0`.
  EXPECT_EQ(keys.pointers(), std::vector<std::string>{"/boards/0/nodes/1/a~1b~0"});
  // A room layer and a card's source refuse keys they do not know: never reported, always refused.
  const std::string room = R"(,"boards":[{"id":"b","name":"n","experience":{"zoom":1}}])";
  const std::string source =
      R"(,"boards":[{"id":"b","name":"n","nodes":[{"id":"c","kind":"note","x":0,"y":0,)"
      R"("experience":{"sourceReference":{"boardId":"b","nodeId":"c","note":"x"}}}]}])";
  for (const std::string& members : {room, source}) {
    // Made anew for each World, so that an empty collector says something about this refusal
    // alone.
    json::UnknownKeyPointers none;
    auto refused = reported(world(members), none);
    ASSERT_FALSE(refused.ok()) << members;
    // The message must be about an unknown field, so a World refused for some other fault does not
    // pass as proof that the key was noticed.
    EXPECT_EQ(refused.error().rfind("unknown field `", 0), 0u) << refused.error();
    EXPECT_TRUE(none.pointers().empty());
  }
}

// The second argument is the key looked up in the argument object, and a message about a missing
// one names that key. The messages carry no position, as they come from a value and not from text.
TEST(WorldDocumentArguments, AWorldArgumentIsReadByReaderD) {
  EXPECT_EQ(world_command_argument(parsed(R"({"world":"w"})"), "world").error(),
            "invalid type: string \"w\", expected struct World");
  // A null under the key is a value of the wrong type, while an absent key, tested next, is a
  // missing field. The two answers have to stay apart.
  EXPECT_EQ(world_command_argument(parsed(R"({"world":null})"), "world").error(),
            "invalid type: null, expected struct World");
  EXPECT_EQ(world_command_argument(parsed(R"({})"), "expected").error(), "missing field `expected`");
  // Fourteen elements end with `updatedAt` at index 13, the last one that is required, so the 13
  // fields after it may be left out. With one element fewer the array is refused, as the table
  // above shows with length 13.
  auto fourteen = world_command_argument(
      parsed(R"({"expected":[null,null,[],[],null,37,[],[],[],[],"i","n","c","u"]})"), "expected");
  ASSERT_TRUE(fourteen.ok()) << fourteen.error();
  // The positional World is written back as a keyed object. The nulls, the empty lists and the
  // fields that were not given leave no key behind.
  EXPECT_EQ(json::write_compact(*fourteen),
            R"({"schemaVersion":37,"id":"i","name":"n","createdAt":"c","updatedAt":"u"})");
}

TEST(WorldDocumentKeys, EntryAndEventKeysNameTheirFieldsAndOthersAreSkipped) {
  // The number beside a key is the one expected for its field. It belongs to the record: `id` is 0
  // for an entry and 1 for an event. A renumbering of the fields has to be followed in both lists.
  const std::pair<std::string_view, std::size_t> entry_keys[] = {
      {"id", 0}, {"kind", 1}, {"name", 2}, {"referenceModel", 9}, {"bornDay", 18}, {"diedDay", 19}};
  for (const auto& [key, field] : entry_keys)
    EXPECT_EQ(world_entity_field_from_key(key).value(), field) << key;
  const std::pair<std::string_view, std::size_t> event_keys[] = {
      {"firstVisibleIn", 0}, {"id", 1}, {"title", 2}, {"day", 3}, {"durationDays", 4}, {"note", 7}};
  for (const auto& [key, field] : event_keys)
    EXPECT_EQ(world_event_field_from_key(key).value(), field) << key;
  // Matching is exact: `Id` and `bornday` differ from known keys in case, and `diedDay ` by a
  // space at its end. A key without a match still gives a value, `kNoField`, and no error, so a
  // caller can pass over it.
  for (std::string_view key : {"Id", "bornday", "", "diedDay "}) {
    EXPECT_EQ(world_entity_field_from_key(key).value(), json::kNoField) << key;
    EXPECT_EQ(world_event_field_from_key(key).value(), json::kNoField) << key;
  }
  // Every road skips the keys the two records do not know; the walk of a parsed World reports them.
  const std::string members = R"(,"entities":[{"id":"e","kind":"k","name":"x","Name":{"a":[1]}}],)"
                              R"("events":[{"id":"v","title":"t","day":-40000,"zz":null}])";
  auto text = world_from_json_text(world(members));
  ASSERT_TRUE(text.ok()) << text.error();
  // `Name` is not taken for `name`: it comes later and holds an object, yet the name read before
  // it stays and its type raises no refusal.
  EXPECT_EQ(text->entities.at(0).name, "x");
  // A day may lie before day 0, so the sign has to come through the reading unchanged.
  EXPECT_EQ(text->events.at(0).day, -40000);
  json::UnknownKeyPointers keys;
  ASSERT_TRUE(read_world_from_value(parsed(world(members)).as_object(), json::ValuePath::root(), keys).ok());
  // One pointer stands for a skipped key with everything in it, so the `a` inside `Name` is not
  // listed. A null value does not hide a key either: `zz` is reported.
  EXPECT_EQ(keys.pointers(), (std::vector<std::string>{"/entities/0/Name", "/events/0/zz"}));
}

}  // namespace
}  // namespace sorvel::model
