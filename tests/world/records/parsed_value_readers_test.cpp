// The named readers of World records from parsed values answer as the records' own tables do:
// the edge cases of the theme, change reviews, map pieces, companion assets, fact positions,
// property and link-rule records, room scenes, grounds and visual identities, and the record lists, each
// through its entry point.
#include "model/world/records/parsed_value_readers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "model/feature/system_uses.hpp"
#include "model/world/building/wiki_layouts.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/maps/studio_map_parts.hpp"
#include "model/world/records/record_io.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {
namespace {

// Turns a reader into a plain function from JSON text to error text, so readers of unrelated
// record types can share one table column. Success gives an empty string, which is why an empty
// expected error in the tables means the input is accepted; the record that was read is dropped.
// The reader is a template argument and not a captured value, because the tables store bare
// function pointers.
template <auto Read>
std::string error_of(std::string_view text) {
  // Text that is not valid JSON gets a "parse: " prefix, so a mistyped fixture shows up as such
  // and cannot pass for the reader's own refusal.
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  auto read = Read(value.value());
  return read ? std::string() : read.error();
}

// The declared pointer type selects the signature that takes a const json::Value&. A name with
// several overloads cannot be handed straight to the `auto` parameter of error_of, so the choice
// is made here and the constexpr pointer is passed instead. The property template pointer below
// works the same way.
constexpr Result<WorldLinkRule> (*kReadLinkRule)(const json::Value&) = &read_world_link_rule;
constexpr Result<WorldPropertyTemplate> (*kReadPropertyTemplate)(const json::Value&) =
    &read_world_property_template;

// Adapts the two-argument record reader to the one-argument shape error_of needs. The pointers to
// unknown keys go into a local collector and vanish on return, so a row that uses this can check
// the error text but not which keys were skipped; TrackedReviewsAndWikiBlocks checks those.
Result<ChangeReviewRecord> review_record_keys_dropped(const json::Value& value) {
  json::UnknownKeyPointers keys;
  return deserialize_change_review_record_value(value, keys);
}

// The five colours as a JSON object. It must stay above kThemeArray, whose initialiser reads it:
// namespace-scope strings in one source file are built in the order they are defined.
const std::string kColors =
    R"({"background":"#FFFFFF","surface":"#f4f4f4","text":"#000000","muted":"#595959","accent":"#1a4a8a"})";
// Six theme elements with the closing bracket left off on purpose. A row finishes the array
// itself: "]" gives six elements, ",5]" puts a number in the seventh place, and ",null,1]" gives
// eight.
const std::string kThemeArray = R"([1,"paper","serif","sans",)" + kColors + ",true";
// The members of a draft without braces and without `before`. Rows wrap it in braces and either
// add `"before":null` or leave it out, which shows that a null `before` is accepted while an
// absent one is refused.
const std::string kDraft =
    R"("id":"d","worldId":"w","savedAt":"t","change":{"kind":"birth","entityId":"e"},"after":null,)"
    R"("targetLabel":"x","findings":[],"dismissals":{})";

TEST(ParsedValueReaders, AnswerAsTheirRecords) {
  // One case: the label printed on a mismatch, the instantiated error_of to call, the JSON text
  // and the exact error expected. The comparison is on the whole message, so a change of wording
  // in a reader fails here too.
  struct Row {
    const char* name;
    std::string (*read)(std::string_view);
    std::string input;
    std::string error;
  };
  // For arrays, the reported length is the position of the first required element that is absent,
  // not always the number given. An atmosphere of two elements reports 3, because the third may be
  // left out and the fourth may not; an empty layer array reports 1, because its first element may
  // be absent. Surplus elements are counted in full: a theme of eight reports 8. Numbers keep
  // their JSON type, so version `1.0` is a floating point and no u8. A first permitted book of 0
  // fits u32 but is refused by a rule of its own, whereas -2 already fails the range.
  const Row rows[] = {
      {"theme of six", error_of<deserialize_world_theme_value>, kThemeArray + "]", ""},
      {"theme of five", error_of<deserialize_world_theme_value>,
       R"([1,"paper","serif","sans",)" + kColors + "]",
       "invalid length 5, expected struct WorldTheme with 7 elements"},
      {"theme of eight", error_of<deserialize_world_theme_value>, kThemeArray + ",null,1]",
       "invalid length 8, expected fewer elements in array"},
      {"theme version 1.0", error_of<deserialize_world_theme_value>,
       R"([1.0,"paper","serif","sans",)" + kColors + ",true]",
       "invalid type: floating point `1.0`, expected u8"},
      {"theme atmosphere a number", error_of<deserialize_world_theme_value>, kThemeArray + ",5]",
       "invalid type: integer `5`, expected struct WorldAtmosphere"},
      {"theme checked", error_of<deserialize_world_theme_value>,
       R"([2,"paper","serif","sans",)" + kColors + ",true]",
       "The World theme uses an unsupported version, preset or font."},
      {"colours short", error_of<deserialize_world_theme_colors_value>, R"(["#000000"])",
       "invalid length 1, expected struct WorldThemeColors with 5 elements"},
      {"atmosphere of two", error_of<deserialize_world_atmosphere_value>, R"(["bundled","kyoto-rain"])",
       "invalid length 3, expected struct WorldAtmosphere with 10 elements"},
      {"draft without before", error_of<deserialize_change_review_draft_value>, "{" + kDraft + "}",
       "missing field `before`"},
      {"draft with before null and an extra key", error_of<deserialize_change_review_draft_value>,
       "{" + kDraft + R"(,"before":null,"note":1})", ""},
      {"dismissal a number", error_of<deserialize_change_review_draft_value>,
       R"({"id":"d","worldId":"w","savedAt":"t","change":{"kind":"birth","entityId":"e"},"before":null,)"
       R"("after":null,"targetLabel":"x","findings":[],"dismissals":{"a":1}})",
       "invalid type: integer `1`, expected a string"},
      {"record needs acceptedAt", error_of<review_record_keys_dropped>, "{" + kDraft + R"(,"before":null})",
       "missing field `acceptedAt`"},
      {"region of an id", error_of<deserialize_map_region_value>, R"({"id":"r"})", ""},
      {"region first book 0", error_of<deserialize_map_region_value>, R"({"id":"r","firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"region first book -2", error_of<deserialize_map_region_value>, R"({"id":"r","firstVisibleIn":-2})",
       "invalid value: integer `-2`, expected u32"},
      {"layer of three", error_of<deserialize_map_layer_value>, R"([null,"l","Layer"])", ""},
      {"layer of two", error_of<deserialize_map_layer_value>, R"([null,"l"])",
       "invalid length 2, expected struct MapLayer with 7 elements"},
      {"layer empty", error_of<deserialize_map_layer_value>, "[]",
       "invalid length 1, expected struct MapLayer with 7 elements"},
      {"creator layer short", error_of<deserialize_map_creator_layer_value>, R"(["l","Layer",true])",
       "invalid length 3, expected struct MapCreatorLayer with 4 elements"},
      {"parent short", error_of<deserialize_map_parent_value>, R"(["m"])",
       "invalid length 1, expected struct MapParent with 2 elements"},
      {"companion asset of one", error_of<deserialize_companion_asset_value>,
       R"([{"id":"a","filename":"a.png","mimeType":"image/png","altText":"","widthPx":1,"heightPx":1}])",
       "invalid length 1, expected struct CompanionAsset with 2 elements"},
      {"fact position too large", error_of<read_fact_positions_value>, R"({"born":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"fact position at the top", error_of<read_fact_positions_value>, R"({"born":4294967295})", ""},
      {"maps holding a number", error_of<read_world_maps_value>, "[5]",
       "invalid type: integer `5`, expected struct WorldMap"},
      {"wiki pages of one landing page", error_of<read_wiki_layouts_d>, R"([{"blocks":[]}])", ""},
      {"wiki pages of two landing pages", error_of<read_wiki_layouts_d>, R"([{"blocks":[]},[null,[]]])",
       "Wiki layouts need unique page targets and at most 64 blocks."},
      {"properties not a list", error_of<read_world_properties_value>, "{}",
       "invalid type: map, expected a sequence"},
      {"property of its three keys and another", error_of<deserialize_world_property_value>,
       R"({"id":"p","label":"L","type":"select","note":[1]})", ""},
      {"property prompt null", error_of<deserialize_world_property_value>,
       R"({"id":"p","label":"L","type":"text","prompt":null})", "invalid type: null, expected a string"},
      {"property type with a capital", error_of<deserialize_world_property_value>,
       R"({"id":"p","label":"L","type":"Date"})",
       "unknown variant `Date`, expected one of `text`, `number`, `date`, `select`, `entity`"},
      {"template without fields", error_of<kReadPropertyTemplate>, R"({"id":"t","kind":"person","name":"N"})",
       "missing field `fields`"},
      {"link rule of three", error_of<kReadLinkRule>, R"(["r","Ash","e"])", ""},
      {"link rule of two", error_of<kReadLinkRule>, R"(["r","Ash"])",
       "invalid length 2, expected struct WorldLinkRule with 4 elements"},
      {"property type a number", error_of<deserialize_world_property_type_value>, "3",
       "invalid type: integer `3`, expected string or map"},
      {"ground null", error_of<deserialize_board_ground_option_from_value>, "null", ""},
      {"ground a word", error_of<deserialize_board_ground_option_from_value>, R"("cork")",
       "invalid type: string \"cork\", expected struct WorldBoardGround"},
      {"scene of one", error_of<deserialize_board_scene_value_2>, R"(["book-1"])",
       "invalid length 1, expected struct BoardScene with 2 elements"},
      {"scene a text", error_of<deserialize_board_scene_value_2>, R"("book-1")",
       "invalid type: string \"book-1\", expected struct BoardScene"},
  };
  // EXPECT and not ASSERT, so one mismatch does not hide the rows after it; the row's name is
  // printed because the failing line is the same for the whole table.
  for (const Row& row : rows) EXPECT_EQ(row.read(row.input), row.error) << row.name;
}

// A property type by its name and the value given with it; an identity from its elements.
TEST(ParsedValueReaders, PropertyTypesByNameAndIdentitiesByElements) {
  // These names stand for variants that carry nothing, so the value given with the name has to be
  // null. The default-constructed value passes here, and the number 1 below is refused with
  // "expected unit".
  EXPECT_EQ(world_property_type_from_name("entity", json::Value()).value(), WorldPropertyType::entity);
  EXPECT_EQ(world_property_type_from_name("entity", json::Value(1)).error(),
            "invalid type: integer `1`, expected unit");
  // Names are matched with their case: `Entity` is unknown although `entity` exists, and the
  // message repeats the name as it was given.
  EXPECT_EQ(world_property_type_from_name("Entity", json::Value()).error(),
            "unknown variant `Entity`, expected one of `text`, `number`, `date`, `select`, `entity`");
  // This reader takes the elements of an array and not a value. The parse result is a temporary
  // that lives to the end of the return statement, so the array stays valid for the whole call.
  // The parse is not checked, so the text passed in must be a valid JSON array.
  const auto identity = [](std::string_view text) {
    return read_board_visual_identity(json::parse(text)->as_array());
  };
  // Two elements leave the third position, the palette, unfilled, so the length reported is 2. The
  // empty array on the next assertion stops at position 0.
  EXPECT_EQ(identity(R"(["Serif","#000"])").error(),
            "invalid length 2, expected struct BoardVisualIdentity with 5 elements");
  EXPECT_EQ(identity("[]").error(), "invalid length 0, expected struct BoardVisualIdentity with 5 elements");
  // Four elements are the shortest accepted identity. The fifth may be left out and then leaves
  // ambience_url empty, which is checked below.
  const auto read = identity(R"(["Serif","#000",["#111"],"paper"])");
  // ASSERT because the next lines call value(), which needs a successful read.
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().palette, std::vector<std::string>{"#111"});
  EXPECT_FALSE(read.value().ambience_url);
  // A null in the fifth place is not what is refused here: the sixth element is, by its count.
  EXPECT_EQ(identity(R"(["Serif","#000",["#111"],"paper",null,1])").error(),
            "invalid length 6, expected fewer elements in array");
}

TEST(ParsedValueReaders, NullIsNoThemeAndNoAtmosphere) {
  // Named, so the call reaches the borrowed parsed-value reader and not the one a value is handed to.
  const json::Value null_value = json::parse("null").value();
  // Two layers are checked: the outer result says that the reading worked, the inner optional that
  // there is no theme. A null must therefore come back as success with nothing in it, and not as
  // an error.
  auto theme = read_world_theme(null_value);
  ASSERT_TRUE(theme.ok());
  EXPECT_FALSE(theme.value().has_value());
  // The text reader skips leading spaces before it decides between null and a record.
  auto atmosphere = read_optional_world_atmosphere_text("  null");
  ASSERT_TRUE(atmosphere.ok());
  EXPECT_FALSE(atmosphere.value().has_value());
  // A null cut short counts as input that ended too early, placed at column 3, the last character
  // of `nul`. A wrong letter inside the word gives another message, as `nil` does in
  // SectionPictureFromText.
  EXPECT_EQ(read_optional_world_atmosphere_text("nul").error(),
            "EOF while parsing a value at line 1 column 3");
}

// Atlas maps, routes and the map creator's marks through their own named readers.
TEST(ParsedValueReaders, MapRecordsAnswerAsTheirTables) {
  // The same shape as in the first test: an empty `error` means that the text must be accepted.
  struct Row {
    const char* name;
    std::string (*read)(std::string_view);
    std::string input;
    std::string error;
  };
  // Thirteen route elements without the closing bracket: six written out and then seven nulls.
  // Adding "]" gives the longest accepted array, and adding ",null]" gives fourteen, which is
  // refused even though the extra element is null.
  const std::string kRoute13 = R"([null,"r","n",[],"c","s",null,null,null,null,null,null,null)";
  // A bad value is reported ahead of a missing member: a first book of 0 wins over the absent
  // `id`, for maps and for routes. Null is not the same as absent: `pins`, a pin's `label` and a
  // route's `lineStyle` may be left out but refuse null, while `scaleCalibration` takes it. The
  // u32 limit is tried on both sides, 4294967295 accepted and 4294967296 refused, and `2.0` is
  // refused although it is whole. A scale's distance of -3 is accepted, so a caller cannot take a
  // successful read as proof of a positive distance.
  const Row rows[] = {
      {"map of an id, name and image", error_of<deserialize_world_map_value>,
       R"({"id":"m","name":"n","image":"i"})", ""},
      {"map first book 0 before missing id", error_of<deserialize_world_map_value>,
       R"({"firstVisibleIn":0,"name":"n","image":"i"})",
       "First permitted book must be a positive whole number"},
      {"map first book -1", error_of<deserialize_world_map_value>,
       R"({"id":"m","name":"n","image":"i","firstVisibleIn":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"map first book 2.0", error_of<deserialize_world_map_value>,
       R"({"id":"m","name":"n","image":"i","firstVisibleIn":2.0})",
       "invalid type: floating point `2.0`, expected u32"},
      {"map pins null", error_of<deserialize_world_map_value>,
       R"({"id":"m","name":"n","image":"i","pins":null})", "invalid type: null, expected a sequence"},
      {"map width past u32", error_of<deserialize_world_map_value>,
       R"({"id":"m","name":"n","image":"i","width":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"map width u32 max", error_of<deserialize_world_map_value>,
       R"({"id":"m","name":"n","image":"i","width":4294967295,"scaleCalibration":null,"other":[1]})", ""},
      {"map array of null, id, name, image", error_of<deserialize_world_map_value>, R"([null,"m","n","i"])",
       ""},
      {"map array starting with its id", error_of<deserialize_world_map_value>, R"(["m","n","i"])",
       "invalid type: string \"m\", expected u32"},
      {"map array of three", error_of<deserialize_world_map_value>, R"([null,"m","n"])",
       "invalid length 3, expected struct WorldMap with 11 elements"},
      {"map as a string", error_of<deserialize_world_map_value>, R"("m")",
       "invalid type: string \"m\", expected struct WorldMap"},
      {"pin label null", error_of<deserialize_map_pin_value>, R"({"id":"p","x":3,"y":1,"label":null})",
       "invalid type: null, expected a string"},
      {"pin of two", error_of<deserialize_map_pin_value>, R"([null,"p"])",
       "invalid length 2, expected struct MapPin with 8 elements"},
      {"point with only x", error_of<deserialize_map_point_value>, R"({"x":1})", "missing field `y`"},
      {"point empty", error_of<deserialize_map_point_value>, "{}", "missing field `x`"},
      {"point of one", error_of<deserialize_map_point_value>, "[1]",
       "invalid length 1, expected struct MapPoint with 2 elements"},
      {"point of three", error_of<deserialize_map_point_value>, "[1,2,3]",
       "invalid length 3, expected fewer elements in array"},
      {"scale of two points", error_of<deserialize_map_scale_calibration_value>, "[[0,0],[1,1]]",
       "invalid length 2, expected struct MapScaleCalibration with 4 elements"},
      {"scale without unit", error_of<deserialize_map_scale_calibration_value>,
       R"({"start":[0,0],"end":{"x":1,"y":1},"distance":-3})", ""},
      {"route of an id", error_of<deserialize_map_route_value>, R"({"id":"r"})", ""},
      {"route without id, first book 0", error_of<deserialize_map_route_value>, R"({"firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"route terrain a word", error_of<deserialize_map_route_value>, R"({"id":"r","terrain":"hills"})",
       "invalid type: string \"hills\", expected f64"},
      {"route line style null", error_of<deserialize_map_route_value>,
       R"({"id":"r","lineStyle":null,"mode":null})", "invalid type: null, expected a string"},
      {"route mode a number", error_of<deserialize_map_route_value>, R"({"id":"r","mode":2})",
       "invalid type: integer `2`, expected a string"},
      {"route first book 1.5", error_of<deserialize_map_route_value>, R"({"id":"r","firstVisibleIn":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {"route of one", error_of<deserialize_map_route_value>, "[null]",
       "invalid length 1, expected struct MapRoute with 13 elements"},
      {"route of two", error_of<deserialize_map_route_value>, R"([null,"r"])", ""},
      {"route of thirteen", error_of<deserialize_map_route_value>, kRoute13 + "]", ""},
      {"route of fourteen", error_of<deserialize_map_route_value>, kRoute13 + ",null]",
       "invalid length 14, expected fewer elements in array"},
      {"route null", error_of<deserialize_map_route_value>, "null",
       "invalid type: null, expected struct MapRoute"},
      {"stroke points of one number", error_of<deserialize_map_stroke_value>,
       R"({"id":"s","kind":"k","points":[[0]]})", "invalid length 1, expected an array of length 2"},
      {"stroke points of three numbers", error_of<deserialize_map_stroke_value>,
       R"({"id":"s","kind":"k","points":[[0,1,2]]})", "invalid length 3, expected fewer elements in array"},
      {"stroke point object", error_of<deserialize_map_stroke_value>,
       R"({"id":"s","kind":"k","points":[{"x":0,"y":0}]})",
       "invalid type: map, expected an array of length 2"},
      {"stroke closed 1", error_of<deserialize_map_stroke_value>,
       R"({"id":"s","kind":"k","points":[],"closed":1,"layer":{}})",
       "invalid type: integer `1`, expected a boolean"},
      {"stroke as a string", error_of<deserialize_map_stroke_value>, R"("s")",
       "invalid type: string \"s\", expected struct MapStroke"},
      {"stamp of four", error_of<deserialize_map_stamp_value>, R"(["s1","tree",10,20])", ""},
      {"stamp of three", error_of<deserialize_map_stamp_value>, R"(["s1","tree",10])",
       "invalid length 3, expected struct MapStamp with 7 elements"},
      {"stamp variant -1", error_of<deserialize_map_stamp_value>,
       R"({"id":"s","style":"tree","x":0,"y":0,"variant":-1})", "invalid value: integer `-1`, expected u32"},
      {"label without x and text", error_of<deserialize_map_label_value>, R"({"id":"l"})",
       "missing field `text`"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.read(row.input), row.error) << row.name;

  // The table above sees only errors, so the values are checked here. Whole numbers in the JSON
  // are accepted for floating point members, 3 becoming 3.0, and a negative width passes through
  // unchanged.
  const auto route = deserialize_map_route_value(json::parse(R"({"id":"r","terrain":3,"width":-2})").value());
  // Stops the test before `route->` would reach into a failed result.
  ASSERT_TRUE(route.ok());
  EXPECT_EQ(route->terrain, 3.0);
  EXPECT_EQ(route->width, -2.0);
  // Four elements are enough for a stamp; the scale that was not given must come out as 1.0 and
  // not as 0.
  const auto stamp = deserialize_map_stamp_value(json::parse(R"(["s1","tree",10,20])").value());
  ASSERT_TRUE(stamp.ok());
  EXPECT_EQ(stamp->scale, 1.0);
  // rfind with start position 0 finds a match only at the very beginning, so comparing with 0
  // means "starts with". The list of kinds that follows is left out of the check, so a new feature
  // kind does not break this line.
  EXPECT_EQ(feature_kind_from_name("nope").error().rfind("unknown variant `nope`, expected one of ", 0), 0u);
}

// The calendar, the map creator's document, studio pieces and link rules through their named readers.
TEST(ParsedValueReaders, CalendarCreatorAndStudioRecordsAnswerAsTheirTables) {
  // The same four columns again; the readers here also include style maps, which read a whole JSON
  // object of named styles and not one record.
  struct Row {
    const char* name;
    std::string (*read)(std::string_view);
    std::string input;
    std::string error;
  };
  // The empty drawn map reports length 3, because its first three elements may be absent and the
  // fourth may not; the row of seven fills those three with null and gives four real values. The
  // epoch year 9223372036854775808 is one more than an i64 can hold. A moon cycle of 0 is refused
  // before the missing name is noticed. Floor details and custom items have no array form and
  // refuse anything but an object in words of their own; an empty custom item object passes that
  // check and then fails on its missing `symbol`.
  const Row rows[] = {
      {"calendar of a name", error_of<deserialize_world_calendar_value>, R"({"name":"c","notes":[1]})", ""},
      {"calendar array of a map and a name", error_of<deserialize_world_calendar_value>, R"([{},"c"])", ""},
      {"calendar day artwork null", error_of<deserialize_world_calendar_value>,
       R"({"name":"c","dayArtwork":null})", "invalid type: null, expected a map"},
      {"calendar week offset -1", error_of<deserialize_world_calendar_value>,
       R"({"name":"c","weekOffset":-1})", "invalid value: integer `-1`, expected usize"},
      {"calendar epoch past i64", error_of<deserialize_world_calendar_value>,
       R"({"name":"c","epochYear":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"leap rule empty", error_of<deserialize_leap_rule_value>, "{}", "missing field `every`"},
      {"moon cycle 0 before its name", error_of<deserialize_moon_value>, R"({"cycleDays":0})",
       "A moon cycle must be a positive finite number of days."},
      {"month days 1.5", error_of<deserialize_calendar_month_value>, R"({"name":"m","days":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {"era of a number", error_of<deserialize_era_value>, "5",
       "invalid type: integer `5`, expected struct Era"},
      {"drawn map empty array", error_of<deserialize_stamp_document_value>, "[]",
       "invalid length 3, expected struct StampDocument with 13 elements"},
      {"drawn map of seven", error_of<deserialize_stamp_document_value>,
       R"([null,null,null,"m1","Coast",8.5,11])", ""},
      {"drawn map width true", error_of<deserialize_stamp_document_value>,
       R"({"id":"m","name":"n","widthIn":true,"heightIn":1})", "invalid type: boolean `true`, expected f64"},
      {"creator settings of a version", error_of<deserialize_map_creator_settings_value>, R"({"version":1})",
       "missing field `palette`"},
      {"flattened of a number", error_of<deserialize_flattened_value>, "5",
       "invalid type: integer `5`, expected struct Flattened"},
      {"stroke styles of five", error_of<read_map_creator_style_map<MapCreatorStrokeStyle>>,
       R"({"coast":[true,"#335",0.5,false,1]})", "invalid length 5, expected fewer elements in array"},
      {"stroke styles of an array", error_of<read_map_creator_style_map<MapCreatorStrokeStyle>>, "[]",
       "invalid type: sequence, expected a map"},
      {"label styles of a number", error_of<read_map_creator_style_map<MapCreatorLabelStyle>>, R"({"l":5})",
       "invalid type: integer `5`, expected struct MapCreatorLabelStyle"},
      {"floor detail array", error_of<deserialize_map_floor_detail_value>, "[1]",
       "Floor details must be an object"},
      {"feature label of one", error_of<deserialize_feature_label_value>, "[1]",
       "invalid length 1, expected struct FeatureLabel with 5 elements"},
      {"custom item a word", error_of<deserialize_map_custom_item_value>, R"("orb")",
       "Custom item metadata must be an object"},
      {"custom item empty", error_of<deserialize_map_custom_item_value>, "{}", "missing field `symbol`"},
      {"link rule of three", error_of<deserialize_world_link_rule_value>, R"(["r","p","e"])", ""},
      {"link rule of two", error_of<deserialize_world_link_rule_value>, R"(["r","p"])",
       "invalid length 2, expected struct WorldLinkRule with 4 elements"},
  };
  // Rows are independent of one another, so the loop goes on after a mismatch.
  for (const Row& row : rows) EXPECT_EQ(row.read(row.input), row.error) << row.name;

  // Reading from text adds a position to the same message the value reader gives. `["r","p"]` is
  // nine characters long, so column 9 is the closing bracket, where the array turns out to be too
  // short.
  EXPECT_EQ(read_world_link_rule_text2(R"(["r","p"])").error(),
            "invalid length 2, expected struct WorldLinkRule with 4 elements at line 1 column 9");
  // A select property is accepted with its three keys alone.
  EXPECT_TRUE(read_world_property_text(R"({"id":"p","label":"L","type":"select"})").ok());
  // The input lacks both `kind` and `fields`. Only the start of the message is compared, so the
  // test does not settle which of the two is named.
  EXPECT_EQ(read_world_property_template_text(R"({"id":"t","name":"n"})").error().rfind("missing field", 0),
            0u);
}

// Every road of a parsed value, inside a World as much as alone, reads these members through
// the records' own named readers: each member's description hands its values to them.
template <class Holder>
const json::TypeOps* member_type(std::string_view key) {
  // The argument's type picks the record description of Holder; its value carries nothing the
  // lookup here uses.
  const json::RecordInfo* record = sorvel_json_record(json::Exact<Holder>{});
  for (std::uint32_t i = 0; i < record->count; ++i) {
    // The key is the member's name in the JSON, such as `drawnMaps`, and not the name of the C++
    // field.
    if (record->fields[i].key != key) continue;
    const json::TypeOps* type = record->fields[i].type;
    // Steps through one wrapper, so that a list of maps or an optional calendar gives the type of
    // the map or the calendar itself. It unwraps once: an optional list would come back as the
    // list's type, and the comparison with the element's reader would then fail.
    if (type->tag == json::TypeTag::Optional || type->tag == json::TypeTag::List) type = type->elem;
    return type;
  }
  // An unknown key gives null and not a crash while the table is being built; the loop over the
  // rows then fails with the member's name. A renamed JSON key therefore shows up there.
  return nullptr;
}

TEST(ParsedValueReaders, MembersAreReadThroughTheNamedReaders) {
  using Borrowed = Result<void> (*)(const json::Value&, void*);
  // Pairs a member's type description with the address of the function that has to be registered
  // for it.
  struct Row {
    const char* member;
    const json::TypeOps* type;
    Borrowed reader;
  };
  // A function template with the same arguments has one address throughout the program, so naming
  // the instantiation here gives the very pointer the description should hold. Enumeration members
  // of StudioMapWire and MapFeature go through copied_reader, while the property type goes through
  // borrowed_reader although it is an enumeration too; the wrapper is part of what is compared.
  // The cast on read_studio_map picks the signature that takes a const json::Value&.
  const Row rows[] = {
      {"World.maps", member_type<World>("maps"),
       &json::borrowed_reader<WorldMap, &deserialize_world_map_value>},
      {"World.drawnMaps", member_type<World>("drawnMaps"),
       &json::borrowed_reader<StampDocument, &deserialize_stamp_document_value>},
      {"World.calendar", member_type<World>("calendar"),
       &json::borrowed_reader<WorldCalendar, &deserialize_world_calendar_value>},
      {"WorldMap.pins", member_type<WorldMap>("pins"),
       &json::borrowed_reader<MapPin, &deserialize_map_pin_value>},
      {"WorldMap.layers", member_type<WorldMap>("layers"),
       &json::borrowed_reader<MapLayer, &deserialize_map_layer_value>},
      {"WorldMap.regions", member_type<WorldMap>("regions"),
       &json::borrowed_reader<MapRegion, &deserialize_map_region_value>},
      {"WorldMap.routes", member_type<WorldMap>("routes"),
       &json::borrowed_reader<MapRoute, &deserialize_map_route_value>},
      {"WorldMap.scaleCalibration", member_type<WorldMap>("scaleCalibration"),
       &json::borrowed_reader<MapScaleCalibration, &deserialize_map_scale_calibration_value>},
      {"MapScaleCalibration.start", member_type<MapScaleCalibration>("start"),
       &json::borrowed_reader<MapPoint, &deserialize_map_point_value>},
      {"MapRoute.points", member_type<MapRoute>("points"),
       &json::borrowed_reader<MapPoint, &deserialize_map_point_value>},
      {"MapRegion.points", member_type<MapRegion>("points"),
       &json::borrowed_reader<MapPoint, &deserialize_map_point_value>},
      {"WorldCalendar.months", member_type<WorldCalendar>("months"),
       &json::borrowed_reader<CalendarMonth, &deserialize_calendar_month_value>},
      {"WorldCalendar.leap", member_type<WorldCalendar>("leap"),
       &json::borrowed_reader<LeapRule, &deserialize_leap_rule_value>},
      {"WorldCalendar.moons", member_type<WorldCalendar>("moons"),
       &json::borrowed_reader<Moon, &deserialize_moon_value>},
      {"WorldCalendar.eras", member_type<WorldCalendar>("eras"),
       &json::borrowed_reader<Era, &deserialize_era_value>},
      {"StampDocument.studio", member_type<StampDocument>("studio"),
       &json::borrowed_reader<StudioMap,
                              static_cast<Result<StudioMap> (*)(const json::Value&)>(&read_studio_map)>},
      {"StampDocument.creator", member_type<StampDocument>("creator"),
       &json::borrowed_reader<MapCreatorSettings, &deserialize_map_creator_settings_value>},
      {"StampDocument.strokes", member_type<StampDocument>("strokes"),
       &json::borrowed_reader<MapStroke, &deserialize_map_stroke_value>},
      {"StampDocument.stamps", member_type<StampDocument>("stamps"),
       &json::borrowed_reader<MapStamp, &deserialize_map_stamp_value>},
      {"StampDocument.labels", member_type<StampDocument>("labels"),
       &json::borrowed_reader<MapLabel, &deserialize_map_label_value>},
      {"StampDocument.flattened", member_type<StampDocument>("flattened"),
       &json::borrowed_reader<Flattened, &deserialize_flattened_value>},
      {"MapCreatorSettings.layers", member_type<MapCreatorSettings>("layers"),
       &json::borrowed_reader<MapCreatorLayer, &deserialize_map_creator_layer_value>},
      {"StudioMapWire.kind", member_type<StudioMapWire>("kind"),
       &json::copied_reader<MapKind, &deserialize_map_kind_value>},
      {"StudioMapWire.theme", member_type<StudioMapWire>("theme"),
       &json::copied_reader<MapTheme, &deserialize_map_theme_value>},
      {"StudioMapWire.features", member_type<StudioMapWire>("features"),
       &json::borrowed_reader<MapFeature, &deserialize_map_feature_value>},
      {"StudioMapWire.parent", member_type<StudioMapWire>("parent"),
       &json::borrowed_reader<MapParent, &deserialize_map_parent_value>},
      {"MapFeature.kind", member_type<MapFeature>("kind"),
       &json::copied_reader<FeatureKind, &deserialize_feature_kind_value>},
      {"MapFeature.itemKind", member_type<MapFeature>("itemKind"),
       &json::copied_reader<MapItemKind, &deserialize_map_item_kind_value>},
      {"MapFeature.label", member_type<MapFeature>("label"),
       &json::borrowed_reader<FeatureLabel, &deserialize_feature_label_value>},
      {"WorldProperty.type", member_type<WorldProperty>("type"),
       &json::borrowed_reader<WorldPropertyType, &deserialize_world_property_type_value>},
      {"WorldPropertyTemplate.fields", member_type<WorldPropertyTemplate>("fields"),
       &json::borrowed_reader<WorldProperty, &deserialize_world_property_value>},
      {"WorldLinkPreferences.rules", member_type<WorldLinkPreferences>("rules"),
       &json::borrowed_reader<WorldLinkRule, &deserialize_world_link_rule_value>},
      {"SystemUseFile.uses", member_type<SystemUseFile>("uses"),
       &json::borrowed_reader<SystemUse, &deserialize_system_use_value>},
  };
  for (const Row& row : rows) {
    // ASSERT here and below, because the pointer is dereferenced straight after. It leaves the
    // whole test, so the rows after a missing member are not tried.
    ASSERT_NE(row.type, nullptr) << row.member;
    // Null when no named readers are registered for the type, which is checked before the fields
    // are used.
    const json::NamedReaders* readers = json::named_readers_of(*row.type);
    ASSERT_NE(readers, nullptr) << row.member;
    // Compares addresses and not behaviour: a different function that gives the same answers would
    // still fail. That is the point of the test, since equal answers are checked by the tables
    // above.
    EXPECT_EQ(readers->borrowed, row.reader) << row.member;
    // The reader that takes ownership is checked for presence alone; the table holds no expected
    // address for it.
    EXPECT_NE(readers->owned, nullptr) << row.member;
  }
  // The properties, link rules and system uses from JSON text as well.
  for (const json::TypeOps* type :
       {member_type<WorldPropertyTemplate>("fields"), member_type<WorldLinkPreferences>("rules"),
        member_type<SystemUseFile>("uses")}) {
    // The three types can be dereferenced without a check of their own, because the same members
    // were asserted to be non-null in the loop above.
    const json::NamedReaders* readers = json::named_readers_of(*type);
    ASSERT_NE(readers, nullptr);
    EXPECT_NE(readers->text, nullptr);
  }
  // Runs the wiring from end to end with the less usual forms: the field is an array instead of an
  // object, and its type is a map with one key instead of a word. Both have to be understood two
  // levels down inside a list of templates.
  const auto templates = read_world_property_templates_value(
      json::parse(R"([{"id":"t","kind":"k","name":"N","fields":[["p","P",{"text":null}]]}])").value());
  // A failed read stops here with its message, before the `at` calls below.
  ASSERT_TRUE(templates) << templates.error();
  EXPECT_EQ(templates->at(0).fields.at(0).type, WorldPropertyType::text);
}

// A property type is the pending value of its member, taken once.
TEST(ParsedValueReaders, PropertyTypeAsTheNextValue) {
  const json::Value word("select");
  // Holds one value that is waiting to be read, as a member's value is once its key has been seen.
  json::PendingValue pending(word);
  // The first call uses the value up. The second call on the same object finds nothing and must
  // say so, and not return `select` again.
  EXPECT_EQ(next_world_property_type_value(pending).value(), WorldPropertyType::select);
  EXPECT_EQ(next_world_property_type_value(pending).error(), "value is missing");
  // The two spellings of a variant, a bare word or a map from the name to null, and what goes
  // wrong with each. The number of keys is checked before a variant is chosen: both the empty map
  // and the map with two valid names get the same answer.
  const struct {
    const char* input;
    const char* error;
  } rows[] = {
      {R"({"entity":null})", ""},
      {"5", "invalid type: integer `5`, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"text":null,"date":null})", "invalid value: map, expected map with a single key"},
      {R"({"text":1})", "invalid type: integer `1`, expected unit"},
      {R"("Text")", "unknown variant `Text`, expected one of `text`, `number`, `date`, `select`, `entity`"},
  };
  for (const auto& row : rows) {
    const json::Value value = json::parse(row.input).value();
    // A fresh pending value per row, since one that has been read would answer "value is missing"
    // whatever the input was.
    json::PendingValue once(value);
    auto type = next_world_property_type_value(once);
    // The input itself serves as the label, as these rows have no names.
    EXPECT_EQ(type ? std::string() : type.error(), row.error) << row.input;
  }
}

// A feature's kinds and a custom item's symbol by name, and their value readers through them.
TEST(ParsedValueReaders, FeatureEnumerationsByName) {
  // With the name alone there is no payload to check; the overload that also takes a value
  // requires it to be null, as the `garden` line with the number 1 shows.
  EXPECT_EQ(feature_kind_from_name("garden").value(), FeatureKind::garden);
  EXPECT_EQ(map_place_kind_from_name("waterfall").value(), MapPlaceKind::waterfall);
  // The JSON name has a hyphen where the enumerator has an underscore, so the two spellings cannot
  // be derived from each other by copying.
  EXPECT_EQ(map_building_kind_from_name("town-hall", json::Value()).value(), MapBuildingKind::town_hall);
  EXPECT_EQ(map_item_kind_from_name("hospital-bed").value(), MapItemKind::hospital_bed);
  EXPECT_EQ(map_custom_item_symbol_from_name("orb").value(), MapCustomItemSymbol::orb);
  EXPECT_EQ(feature_kind_from_name("garden", json::Value(1)).error(),
            "invalid type: integer `1`, expected unit");
  // The enumerator's spelling with an underscore is not a name in the JSON. The comparison stops
  // after `bed`, the first entry of the list, so later item kinds can be added freely.
  EXPECT_EQ(map_item_kind_from_name("hospital_bed")
                .error()
                .rfind("unknown variant `hospital_bed`, expected one of `bed`, ", 0),
            0u);
  // Here the whole list is compared, so adding, removing or reordering a symbol changes the
  // message and this expectation with it.
  EXPECT_EQ(map_custom_item_symbol_from_name("Orb").error(),
            "unknown variant `Orb`, expected one of `crystal`, `orb`, `relic`, `device`, `portal`, `sigil`, "
            "`vessel`, `plant`");

  // The value readers take a map with one null entry as well as a word. The assertions below go
  // through the ways this fails: a value that is neither word nor map, no key, two keys, and a key
  // whose value is not null.
  EXPECT_EQ(deserialize_map_place_kind_value(json::parse(R"({"city":null})").value()).value(),
            MapPlaceKind::city);
  EXPECT_EQ(deserialize_feature_kind_value(json::Value(true)).error(),
            "invalid type: boolean `true`, expected string or map");
  EXPECT_EQ(deserialize_map_building_kind_value(json::parse("{}").value()).error(),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(
      deserialize_map_custom_item_symbol_value(json::parse(R"({"orb":null,"relic":null})").value()).error(),
      "invalid value: map, expected map with a single key");
  // `chest` is not what is refused; the 0 given with it is, since the variant carries nothing.
  EXPECT_EQ(deserialize_map_item_kind_value(json::parse(R"({"chest":0})").value()).error(),
            "invalid type: integer `0`, expected unit");
}

// Findings, changes, Wiki layouts and section pictures from a parsed value, each by its own reader.
TEST(ParsedValueReaders, ReviewWikiAndPictureRecords) {
  // A finding's members without braces and without `evidence`, so that one row can add the list
  // and another can show that it is required.
  const std::string finding = R"("id":"f","classification":"c","title":"t","detail":"d")";
  // Unknown keys are treated differently by neighbouring records: a finding with an extra `note`
  // is accepted, while a Wiki layout with a `title` is refused by name. A finding of two elements
  // reports length 3, because the third, the outcome, may be absent and the fourth may not. A
  // layout of `[null]` has its optional entry but lacks its blocks, hence length 1.
  const struct {
    const char* name;
    std::string (*read)(std::string_view);
    std::string text;
    std::string error;
  } rows[] = {
      {"finding with null outcome", error_of<deserialize_review_finding_value>,
       "{" + finding + R"(,"outcome":null,"evidence":[],"note":1})", ""},
      {"finding without evidence", error_of<deserialize_review_finding_value>, "{" + finding + "}",
       "missing field `evidence`"},
      {"finding of two", error_of<deserialize_review_finding_value>, R"(["f","c"])",
       "invalid length 3, expected struct ReviewFinding with 6 elements"},
      {"finding of seven", error_of<deserialize_review_finding_value>, R"(["f","c",null,"t","d",[],1])",
       "invalid length 7, expected fewer elements in array"},
      {"change without kind", error_of<read_review_fact_change_value_2>, R"({"entityId":"e1","value":null})",
       "missing field `kind`"},
      {"change of death", error_of<read_review_fact_change_value_2>, R"({"kind":"death"})",
       "unknown variant `death`, expected one of `birth`, `pin`, `rule`"},
      {"change a number", error_of<read_review_fact_change_value_2>, "5",
       "invalid type: integer `5`, expected internally tagged enum ReviewFactChange"},
      {"layout with null entry", error_of<deserialize_wiki_page_layout_value>,
       R"({"entryId":null,"blocks":[]})", ""},
      {"layout with a title", error_of<deserialize_wiki_page_layout_value>, R"({"blocks":[],"title":"x"})",
       "unknown field `title`, expected `entryId` or `blocks`"},
      {"layout of one", error_of<deserialize_wiki_page_layout_value>, "[null]",
       "invalid length 1, expected struct WikiPageLayout with 2 elements"},
      {"layout entry a list", error_of<deserialize_wiki_page_layout_value>, "[[],[]]",
       "invalid type: sequence, expected a string"},
      // The wire reads a width of 0; the section's conversion of the picture refuses it.
      {"picture of width 0", error_of<deserialize_illustration_wire_value>, R"(["p","s",0,1,"a"])", ""},
      {"picture a number", error_of<deserialize_illustration_wire_value>, "5",
       "invalid type: integer `5`, expected struct IllustrationWire"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.read(row.text), row.error) << row.name;
}

// The tracked World reading takes the change reviews through their list reader and each Wiki
// block through its own; the skipped keys of a review are reported under the review's position.
TEST(ParsedValueReaders, TrackedReviewsAndWikiBlocks) {
  // A complete record with its required members and none of the optional ones; the rest of the
  // test is built by changing its end or adding to it.
  const std::string review =
      R"({"id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"birth","entityId":"e"},)"
      R"("before":null,"after":null,"targetLabel":"x","findings":[],"dismissals":{}})";
  // Gives the error text and, on request, the pointers to the skipped keys. The collector is new
  // for every call, so pointers from one input cannot turn up in the next.
  const auto list = [](std::string_view text, std::vector<std::string>* pointers = nullptr) {
    json::UnknownKeyPointers keys;
    auto read = read_change_review_records_tracked(json::parse(text).value(), keys);
    if (pointers) *pointers = keys.pointers();
    return read ? std::string() : read.error();
  };
  EXPECT_EQ(list("{}"), "invalid type: map, expected a sequence");
  // One bad element fails the whole list, even after a good one; the message names the expected
  // record but not the position.
  EXPECT_EQ(list("[" + review + ",5]"), "invalid type: integer `5`, expected struct ChangeReviewRecord");
  EXPECT_EQ(list(R"([["r","w"]])"), "invalid length 3, expected struct ChangeReviewRecord with 12 elements");
  // Cuts the last 17 characters, the `dismissals` member together with the closing brace. What is
  // left is an open object to which a caller adds members and the brace. The cut goes by length,
  // so the literal must match the end of `review` exactly, or the pieces built from it are no
  // longer valid JSON.
  const std::string bare = review.substr(0, review.size() - std::string(R"(,"dismissals":{}})").size());
  EXPECT_EQ(list("[" + bare + "}]"), "missing field `dismissals`");
  // An empty array does not pass for an empty map.
  EXPECT_EQ(list("[" + bare + R"(,"dismissals":[]}])"), "invalid type: sequence, expected a map");
  std::vector<std::string> pointers;
  // The first record is clean and the second has two unknown keys, so the pointers must carry
  // index 1. The key `a` inside `dismissals` is data and is not reported.
  EXPECT_EQ(
      list("[" + review + "," + bare + R"(,"dismissals":{"a":"b"},"zeta":[1],"note":{"x":1}}])", &pointers),
      "");
  // `note` comes before `zeta` although the text has them the other way round. A skipped key is
  // reported once at its own level: the `x` inside `note` gets no pointer.
  EXPECT_EQ(pointers, (std::vector<std::string>{"/1/note", "/1/zeta"}));

  // Outlives this block on purpose: the Wiki layouts at the end of the test are read with the same
  // collector.
  json::UnknownKeyPointers keys;
  auto read = read_change_review_records_tracked(json::parse("[" + review + "]").value(), keys);
  ASSERT_TRUE(read) << read.error();
  // The size is asserted first, because front() on an empty list is undefined.
  ASSERT_EQ(read->size(), 1u);
  const ChangeReviewRecord& record = read->front();
  // Members left out of the JSON must stay empty; the expectation holds only when none of the
  // three is set.
  EXPECT_FALSE(record.book_id || record.common_findings || record.reverted_at);

  // The start of a World with a trailing comma. The lambda below adds members and the closing
  // brace, so the text passed to it must not be empty.
  const std::string world = R"({"id":"w","name":"n","createdAt":"t","updatedAt":"t",)";
  // Runs the same inputs through the reader of a whole World, to show that a nested record answers
  // as it does alone.
  const auto world_error = [&](const std::string& members, std::vector<std::string>* pointers = nullptr) {
    json::UnknownKeyPointers found;
    auto w = deserialize_world_value_e(json::parse(world + members + "}").value(), found);
    if (pointers) *pointers = found.pointers();
    return w ? std::string() : w.error();
  };
  // The pointer now starts at the World's root: what the list reader reports as `/1/note` becomes
  // `/changeReviews/1/note`.
  EXPECT_EQ(
      world_error(R"("changeReviews":[)" + review + "," + bare + R"(,"dismissals":{},"note":1}])", &pointers),
      "");
  EXPECT_EQ(pointers, (std::vector<std::string>{"/changeReviews/1/note"}));
  // Unlike the pointers, the error text gains no path: it is the same message the record gives on
  // its own.
  EXPECT_EQ(world_error(R"("changeReviews":[true])"),
            "invalid type: boolean `true`, expected struct ChangeReviewRecord");
  EXPECT_EQ(world_error(R"("wikiPages":[{"blocks":[null]}])"),
            "invalid type: null, expected struct WikiPageBlock");
  // In a Wiki block an unknown key is an error that stops the reading, whereas in a review it is
  // skipped and recorded.
  EXPECT_EQ(world_error(R"("wikiPages":[{"blocks":[{"id":"b","kind":"text","colour":1}]}])"),
            "unknown field `colour`, expected one of `id`, `kind`, `title`, `sourceId`, `text`, `entryIds`, "
            "`firstVisibleIn`");

  // The function pointer from error_of, kept under a short name. Of the seven positions the first
  // two, `id` and `kind`, are required, so `["b","text"]` is accepted and `["b"]` stops at length
  // 1.
  const auto block = error_of<deserialize_wiki_page_block_value>;
  EXPECT_EQ(block(R"(["b","text"])"), "");
  EXPECT_EQ(block(R"({"id":"b"})"), "missing field `kind`");
  EXPECT_EQ(block(R"(["b"])"), "invalid length 1, expected struct WikiPageBlock with 7 elements");
  EXPECT_EQ(block(R"("b")"), "invalid type: string \"b\", expected struct WikiPageBlock");
  auto layout = json::parse(R"({"blocks":[["b","text","T"]]})").value();
  // The braces wrap the one layout in a list, since the reader expects the whole list of pages.
  auto pages = read_wiki_layouts_e(json::Value(json::Array{layout}), keys);
  ASSERT_TRUE(pages) << pages.error();
  // Shows that the third position of a block given as an array lands in its title.
  EXPECT_EQ(pages->front().blocks.front().title, "T");
}

// A section's picture in JSON text: null is none; a wire is read whole, then judged, the refusal
// placed where the picture ends.
TEST(ParsedValueReaders, SectionPictureFromText) {
  // read_whole_text runs the picture's reader over the complete text; the lambda fixes both
  // template arguments so the cases below read as plain calls.
  const auto picture = [](std::string_view text) {
    return json::read_whole_text<std::optional<BibleIllustration>, &read_optional_illustration_text>(text);
  };
  auto none = picture(" null");
  // Success with an empty optional: `none` itself has to be good before `*none` may be looked at.
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);
  // The word starts like null and goes wrong at its second letter, so the error is placed at
  // column 2.
  EXPECT_EQ(picture("nil").error(), "expected ident at line 1 column 2");
  // Five elements that are well formed, with a width of 0. The text is 17 characters long, so
  // column 17 in the errors is its closing bracket.
  const std::string narrow = R"(["p","s",0,1,"a"])";
  EXPECT_EQ(picture(narrow).error(),
            "The Bible picture needs alt text and a supported image size. at line 1 column 17");
  // With a width of 1 the size check is passed and the image data is judged next. The two cases
  // together fix the order of the checks.
  EXPECT_EQ(picture(R"(["p","s",1,1,"a"])").error(),
            "The Bible picture is not valid PNG data. at line 1 column 17");
  // A value that is no picture at all fails while the wire is read, with the general type message
  // and not one of the picture's own.
  EXPECT_EQ(picture("5").error(),
            "invalid type: integer `5`, expected struct IllustrationWire at line 1 column 1");
  // The section's own reading from text goes through it.
  auto section =
      json::read_text<SeriesBibleSection>(R"({"id":"s","title":"t","illustration":)" + narrow + "}");
  // The text before the picture is 37 characters long, and 37 + 17 = 54. The picture keeps its
  // message inside a section, and the column counts from the start of the section.
  EXPECT_EQ(section.error(),
            "The Bible picture needs alt text and a supported image size. at line 1 column 54");
  auto plain = json::read_text<SeriesBibleSection>(R"({"id":"s","title":"t","illustration":null})");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_FALSE(plain->illustration);
  // An empty picture is left out when the section is written, so a null that was read does not
  // come back as null.
  EXPECT_EQ(json::write_compact(*plain), R"({"id":"s","title":"t"})");
}

// A binding's kind by its name and the value given with it, on the intact roads of a binding.
TEST(ParsedValueReaders, BindingKindsByName) {
  // As with property types, the value beside the name must be null, and the case of the name
  // counts.
  EXPECT_EQ(world_binding_kind_from_name("section", json::Value()).value(), WorldBindingKind::section);
  EXPECT_EQ(world_binding_kind_from_name("pin", json::Value(1)).error(),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(world_binding_kind_from_name("Pin", json::Value()).error(),
            "unknown variant `Pin`, expected one of `entity`, `pin`, `event`, `section`");
  // The values are pasted into the `kind` member of a binding, so the strings hold raw JSON, with
  // the quotes of a word included.
  const struct {
    const char* kind;
    std::string error;
  } rows[] = {
      {R"("event")", ""},
      {R"({"pin":null})", ""},
      {R"({"pin":1})", "invalid type: integer `1`, expected unit"},
      {R"({"pin":null,"event":null})", "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {R"("entry")", "unknown variant `entry`, expected one of `entity`, `pin`, `event`, `section`"},
  };
  for (const auto& row : rows) {
    // A binding with just an id and a kind is complete enough to be read, so an error can come
    // from the kind alone.
    const auto value = json::parse(std::string(R"({"id":"x","kind":)") + row.kind + "}").value();
    // The first of three ways to read the same binding: from a borrowed value, then with unknown
    // keys recorded, then from a value handed over. All three are held to the same message, so a
    // kind cannot be judged differently depending on the way it arrives.
    auto intact = json::read_value<WorldBoardBinding>(value);
    EXPECT_EQ(intact ? std::string() : intact.error(), row.error) << row.kind;
    json::UnknownKeyPointers keys;
    auto tracked = json::read_value<WorldBoardBinding>(value, json::ReadOptions{&keys});
    EXPECT_EQ(tracked ? std::string() : tracked.error(), row.error) << row.kind;
    // `value` is const, so a copy is made to give take_value a temporary it may use up.
    auto taken = json::take_value<WorldBoardBinding>(json::Value(value));
    EXPECT_EQ(taken ? std::string() : taken.error(), row.error) << row.kind;
  }
}

}  // namespace
}  // namespace sorvel::model
