// The studio map on its reading roads and in its written forms: the keyed and positional forms,
// the refusals of the reader before the check, the check's refusal ending the drawn map's read,
// the floor details read only from objects, and the keys written in their fixed order.
#include "model/world/maps/studio_map.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/world/maps/atlas_map.hpp"
#include "model/world/maps/drawn_map.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/studio_map_parts.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/world_document.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Also used as expected output further down, so its key order and the spelling of 0.5 must stay as
// the writer produces them.
const std::string kRecipe = R"({"seed":"isles","size":"medium","water":"coast","density":0.5})";
// The keys stand without braces so that a test can put others between head and body. Several
// expected error columns count these characters: changing the length of this text or of the body
// moves them.
const std::string kHead = R"("version":1,"generatorVersion":1,"kind":"realm","theme":"vellum")";
const std::string kBody = R"("width":1200,"height":800,"recipe":)" + kRecipe + R"(,"features":[])";
// The extra text goes in just before the closing brace, so it must start with a comma. Without an
// argument the result holds the eight required keys alone.
std::string studio(const std::string& more = "") { return "{" + kHead + "," + kBody + more + "}"; }
// The unknown-field message lists the keys in the record's own order, which is also the order of
// the positional form.
const std::string kKeys =
    "expected one of `version`, `generatorVersion`, `kind`, `theme`, `customStyle`, `width`, `height`, "
    "`recipe`, `features`, `parent`, `showGrid`, `showLabels`, `floors`, `floorDetails`, `activeFloor`, "
    "`story`";
// Nine elements with the bracket left open: a test closes it at once or appends optional elements
// first. The null in fifth place stands for an absent custom style, because a position cannot be
// skipped.
const std::string kPositional = R"([1,1,"realm","vellum",null,1200,800,)" + kRecipe + ",[]";

// Messages of this form come from the check. The reader's own refusals, such as a missing field or
// a wrong type, are worded differently, so an expected message also tells which stage refused the
// map.
std::string invalid(const std::string& subject) {
  return "The map studio document has invalid " + subject + "; the saved map has not been changed.";
}

// Rows for StudioMapWire stop after reading; rows for StudioMap also run the check. That is why
// version 2 is accepted by the one and refused by the other.
TEST(StudioMapReading, TheWireRecordIsReadByKeyOrByPositionAndRefusesWhatItDoesNotKnow) {
  // An empty expected text means the input is accepted. In the array form a missing optional
  // element is taken as unset, so the length reported is that of the first required element not
  // found. With four elements the style at index 4 may be absent, the width at index 5 may not,
  // and the message says length 5. With three elements the theme at index 3 is missing, so it says
  // 3.
  testing::run_cases({
      {"the eight required keys", value_error<StudioMapWire>, studio(), ""},
      {"nine elements", value_error<StudioMapWire>, kPositional + "]", ""},
      {"sixteen elements", value_error<StudioMapWire>,
       kPositional + R"(,null,false,null,["G"],null,0,{"version":1}])", ""},
      {"seventeen elements", value_error<StudioMapWire>,
       kPositional + ",null,null,null,null,null,null,null,1]",
       "invalid length 17, expected fewer elements in array"},
      {"width where the style stands", value_error<StudioMapWire>,
       R"([1,1,"realm","vellum",1200,800,)" + kRecipe + ",[]]",
       "invalid type: integer `1200`, expected struct MapCustomStyle"},
      {"four elements", value_error<StudioMapWire>, R"([1,1,"realm","vellum"])",
       "invalid length 5, expected struct StudioMapWire with 16 elements"},
      {"three elements", value_error<StudioMapWire>, R"([1,1,"realm"])",
       "invalid length 3, expected struct StudioMapWire with 16 elements"},
      {"a number", value_error<StudioMapWire>, "7",
       "invalid type: integer `7`, expected struct StudioMapWire"},
      {"without version and width", value_error<StudioMapWire>,
       R"({"generatorVersion":1,"kind":"realm","theme":"vellum","height":8,"recipe":)" + kRecipe +
           R"(,"features":[]})",
       "missing field `version`"},
      {"without features", value_error<StudioMapWire>,
       "{" + kHead + R"(,"width":1200,"height":800,"recipe":)" + kRecipe + "}", "missing field `features`"},
      {"a title", value_error<StudioMapWire>, studio(R"(,"title":"t")"), "unknown field `title`, " + kKeys},
      {"a capital Width", value_error<StudioMapWire>, studio(R"(,"Width":1)"),
       "unknown field `Width`, " + kKeys},
      {"showGrid null", value_error<StudioMapWire>, studio(R"(,"showGrid":null)"), ""},
      {"showGrid 1", value_error<StudioMapWire>, studio(R"(,"showGrid":1)"),
       "invalid type: integer `1`, expected a boolean"},
      {"activeFloor 256", value_error<StudioMapWire>, studio(R"(,"activeFloor":256)"),
       "invalid value: integer `256`, expected u8"},
      {"activeFloor 1.5", value_error<StudioMapWire>, studio(R"(,"activeFloor":1.5)"),
       "invalid type: floating point `1.5`, expected u8"},
      {"version 1.0", value_error<StudioMapWire>, R"({"version":1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {"kind Realm", value_error<StudioMapWire>, R"({"kind":"Realm"})",
       "unknown variant `Realm`, expected one of `realm`, `city`, `village`, `dungeon`, `cave`, `glade`, "
       "`dwelling`"},
      {"kind as a one-key object", value_error<StudioMapWire>,
       R"({"version":1,"generatorVersion":1,"kind":{"city":null},"theme":"vellum",)" + kBody + "}", ""},
      {"a floor detail as an array", value_error<StudioMapWire>, studio(R"(,"floorDetails":[[0,"ground"]])"),
       "Floor details must be an object"},
      {"a floor detail with a name", value_error<StudioMapWire>,
       studio(R"(,"floorDetails":[{"elevation":0,"kind":"ground","name":"G"}])"),
       "unknown field `name`, expected `elevation` or `kind`"},
      // Entries are met by their keys' order, whatever the text's: the elevation is refused first.
      {"a cave floor at 300", value_error<StudioMapWire>,
       studio(R"(,"floorDetails":[{"kind":"cave","elevation":300}])"),
       "invalid value: integer `300`, expected i8"},
      {"a floor detail naming its kind twice", value_error<StudioMapWire>,
       studio(R"(,"floorDetails":[{"elevation":-3,"kind":"cave","kind":"basement"}])"), ""},
      {"a floor detail without elevation", value_error<StudioMapWire>,
       studio(R"(,"floorDetails":[{"kind":"upper"}])"), "missing field `elevation`"},
      {"an elevation of 128", value_error<StudioMapWire>,
       studio(R"(,"floorDetails":[{"elevation":128,"kind":"ground"}])"),
       "invalid value: integer `128`, expected i8"},
      {"a parent without its feature", value_error<StudioMapWire>, studio(R"(,"parent":{"mapId":"m"})"),
       "missing field `featureId`"},
      {"a recipe of huge size", value_error<StudioMapWire>,
       "{" + kHead +
           R"(,"width":1,"height":1,"recipe":{"seed":"s","size":"huge","water":"coast","density":0},)"
           R"("features":[]})",
       "unknown variant `huge`, expected one of `small`, `medium`, `large`"},
      {"a recipe of three elements", value_error<MapRecipe>, R"(["s","small","coast"])",
       "invalid length 3, expected struct MapRecipe with 6 elements"},
      {"a recipe with a large size object", value_error<MapRecipe>,
       R"({"seed":"s","size":{"large":null},"water":"inland","density":1})", ""},
      // The story is a whole JSON value before its records are read: a key its text gives twice
      // keeps the later value on both roads (here the later version, 2, is the one refused).
      {"a story naming its version 1 then 2", value_error<StudioMap>,
       studio(R"(,"story":{"version":1,"version":2})"),
       "The map has invalid story version; the saved map has not been changed."},
      {"a story naming its version 2 then 1", value_error<StudioMap>,
       studio(R"(,"story":{"version":2,"features":[{"featureId":"f","featureId":"g"}],"version":1})"), ""},
      {"a story of the wrong shape", value_error<StudioMapWire>, studio(R"(,"story":[])"),
       "The map has invalid story object shape; the saved map has not been changed."},
      // The version is read as it stands; the check is the kept studio map's.
      {"version 2 as read", value_error<StudioMapWire>,
       R"({"version":2,"generatorVersion":1,"kind":"realm",)"
       R"("theme":"vellum",)" +
           kBody + "}",
       ""},
      {"version 2 kept", value_error<StudioMap>,
       R"({"version":2,"generatorVersion":1,"kind":"realm",)"
       R"("theme":"vellum",)" +
           kBody + "}",
       std::string(kUnsupportedMapStudioVersion)},
      {"width 0.5 kept", value_error<StudioMap>,
       "{" + kHead + R"(,"width":0.5,"height":8,"recipe":)" + kRecipe + R"(,"features":[]})",
       invalid("dimensions")},
      {"a floor shown without floors", value_error<StudioMap>, studio(R"(,"activeFloor":0)"),
       invalid("floor selection without named floors")},
      {"two floors, one detail", value_error<StudioMap>,
       studio(R"(,"floors":["G","U"],"floorDetails":[{"elevation":0,"kind":"ground"}])"),
       invalid("floor details")},
      {"two uppers", value_error<StudioMap>,
       studio(
           R"(,"floors":["G","U"],"floorDetails":[{"elevation":1,"kind":"upper"},{"elevation":2,"kind":"upper"}])"),
       invalid("missing ground floor")},
      {"ground and a cellar", value_error<StudioMap>,
       studio(
           R"(,"floors":["G","C"],"floorDetails":[{"elevation":0,"kind":"ground"},{"elevation":-1,"kind":"cellar"}])"),
       ""},
  });
}

// The recipe takes its levels as a whole number of 8 bits and refuses any key it does not name; its
// building kind is one of the twenty words exactly.
TEST(StudioMapReading, TheRecipeKeepsItsLevelsAndKindsToTheirWords) {
  // Left without its closing brace so that each row can add one optional key and close the object.
  const std::string head = R"({"seed":"s","size":"small","water":"coast","density":1)";
  // The list is shared by the two rows with a misspelt word. Both the hyphen and the case count,
  // so "townhall" and "Town-hall" are each unknown.
  const std::string kinds =
      "expected one of `house`, `town-hall`, `brewery`, `hospital`, `inn`, `tavern`, `bakery`, `blacksmith`, "
      "`market`, `shop`, `temple`, `library`, `school`, `guardhouse`, `barracks`, `stable`, `warehouse`, "
      "`windmill`, `granary`, `workshop`";
  // The reader limits the levels only to what 8 bits can hold, so 255 is accepted here. The
  // tighter range, where 0 and 6 are refused, belongs to the check of the whole studio map. A null
  // counts as not set.
  testing::run_cases({
      {"levels null", value_error<MapRecipe>, head + R"(,"levels":null})", ""},
      {"levels 255", value_error<MapRecipe>, head + R"(,"levels":255})", ""},
      {"levels 256", value_error<MapRecipe>, head + R"(,"levels":256})",
       "invalid value: integer `256`, expected u8"},
      {"levels -1", value_error<MapRecipe>, head + R"(,"levels":-1})",
       "invalid value: integer `-1`, expected u8"},
      {"levels 2.5", value_error<MapRecipe>, head + R"(,"levels":2.5})",
       "invalid type: floating point `2.5`, expected u8"},
      {"a seed with a capital", value_error<MapRecipe>,
       R"({"Seed":"s","size":"small","water":"coast","density":1})",
       "unknown field `Seed`, expected one of `seed`, `size`, `water`, `density`, `levels`, `buildingKind`"},
      {"no density", value_error<MapRecipe>, R"({"seed":"s","size":"small","water":"coast"})",
       "missing field `density`"},
      {"town-hall", value_error<MapRecipe>, head + R"(,"buildingKind":"town-hall"})", ""},
      {"town-hall as a one-key object", value_error<MapRecipe>,
       head + R"(,"buildingKind":{"town-hall":null}})", ""},
      {"townhall", value_error<MapRecipe>, head + R"(,"buildingKind":"townhall"})",
       "unknown variant `townhall`, " + kinds},
      {"Town-hall", value_error<MapRecipe>, head + R"(,"buildingKind":"Town-hall"})",
       "unknown variant `Town-hall`, " + kinds},
      {"an empty array", value_error<MapRecipe>, "[]",
       "invalid length 0, expected struct MapRecipe with 6 elements"},
      {"an array of seven", value_error<MapRecipe>, R"(["s","large","island",1,null,"inn",1])",
       "invalid length 7, expected fewer elements in array"},
      {"a parent without its map", value_error<MapParent>, R"({"featureId":"f"})", "missing field `mapId`"},
      {"an empty parent array", value_error<MapParent>, "[]",
       "invalid length 0, expected struct MapParent with 2 elements"},
  });
  // The null in fifth place leaves the levels unset, so the writer drops the key. The density is
  // read from a whole number and written as 1.0.
  EXPECT_EQ(json::write_compact(value_read<MapRecipe>(R"(["s","large","island",1,null,"inn"])")),
            R"({"seed":"s","size":"large","water":"island","density":1.0,"buildingKind":"inn"})");
  // The keys are given in another order than the writer's, to show that the written order comes
  // from the record and not from the input.
  EXPECT_EQ(json::write_compact(
                value_read<MapRecipe>(R"({"density":0,"water":"inland","size":"small","seed":""})")),
            R"({"seed":"","size":"small","water":"inland","density":0.0})");
}

// The text road meets the faults in the text's order, the value road in the keys' byte order.
TEST(StudioMapReading, TextAndParsedValueMeetSeveralFaultsInTheirOwnOrder) {
  const std::string both = studio(R"(,"zoom":2,"activeFloor":"0")");
  // There are two faults: an unknown key, and text where a number belongs. In the text "zoom"
  // comes first, but among the parsed keys "activeFloor" sorts before it, so each road reports a
  // different fault.
  auto v = json::parse("{" + kHead + R"(,"zoom":2,"activeFloor":"0",)" + kBody + "}");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(json::read_value<StudioMapWire>(v.value()).error(), "invalid type: string \"0\", expected u8");
  // Column 72 is the closing quote of the key: one brace, 64 characters of head, a comma and the
  // six characters of "zoom" with its quotes.
  EXPECT_EQ(
      json::read_text<StudioMapWire>("{" + kHead + R"(,"zoom":2,"activeFloor":"0",)" + kBody + "}").error(),
      "unknown field `zoom`, " + kKeys + " at line 1 column 72");
  // The second "theme" is refused as soon as its key is read, at the closing quote in column 185,
  // before its value is looked at.
  EXPECT_EQ(json::read_text<StudioMapWire>(studio(R"(,"theme":"gothic")")).error(),
            "duplicate field `theme` at line 1 column 185");
}

TEST(StudioMapReading, TheNamedEntriesReadAndCheckLikeTheRecords) {
  auto v = json::parse(studio(R"(,"activeFloor":0)"));
  ASSERT_TRUE(v.ok());
  // The same value passes the plain reader and is refused one line later by read_studio_map, which
  // adds the check.
  EXPECT_TRUE(deserialize_studio_map_wire_value(v.value()).ok());
  EXPECT_EQ(read_studio_map(v.value()).error(), invalid("floor selection without named floors"));
  // A value that is no object is refused as such before its keys are considered.
  EXPECT_EQ(deserialize_map_floor_detail_value(json::Value(3)).error(), "Floor details must be an object");
}

// The text road's reader and the parsed-value name of a custom item and a floor detail are one
// reader: the same record or the same message.
TEST(StudioMapReading, ACustomItemAndAFloorDetailReadAlikeByEitherName) {
  // One good item and three faults: a bare word, a missing symbol and an unknown key. Both names
  // must agree on success and on the wording of each refusal.
  for (const char* text : {R"({"symbol":"orb"})", R"("orb")", "{}", R"({"symbol":"orb","size":1})"}) {
    auto v = json::parse(text).value();
    auto a = read_map_custom_item(v);
    auto b = deserialize_map_custom_item_value(v);
    // This stops the test on a disagreement, so the lines below take a value or an error only when
    // both results have one.
    ASSERT_EQ(a.ok(), b.ok()) << text;
    if (a.ok()) EXPECT_EQ(a.value().symbol, b.value().symbol) << text;
    else EXPECT_EQ(a.error(), b.error()) << text;
  }
  // The symbol's word alone is not a short form of the item.
  EXPECT_EQ(read_map_custom_item(json::Value("orb")).error(), "Custom item metadata must be an object");
  // A good detail, an array, and an elevation one past the largest signed 8-bit number, 127.
  for (const char* text : {R"({"elevation":-1,"kind":"cellar"})", "[0]", R"({"elevation":128,"kind":"upper"})"}) {
    auto v = json::parse(text).value();
    auto a = read_map_floor_detail(v);
    auto b = deserialize_map_floor_detail_value(v);
    ASSERT_EQ(a.ok(), b.ok()) << text;
    if (a.ok()) EXPECT_EQ(a.value().elevation, b.value().elevation) << text;
    else EXPECT_EQ(a.error(), b.error()) << text;
  }
  EXPECT_EQ(read_map_floor_detail(json::parse("[0]").value()).error(), "Floor details must be an object");
}

// A feature, a custom style, a palette and a recipe find their keys by position, byte for byte;
// any other key is the readers' unknown-field error, on the text road as on the value road.
TEST(StudioMapReading, TheKeysOfAFeatureAStyleAPaletteAndARecipeByPosition) {
  // Positions count from 0 and match the array form: in the recipe array the density is element 3
  // and the building kind element 5, the last of six.
  EXPECT_EQ(map_recipe_field_from_key("seed").value(), 0u);
  EXPECT_EQ(map_recipe_field_from_key("density").value(), 3u);
  EXPECT_EQ(map_recipe_field_from_key("buildingKind").value(), 5u);
  EXPECT_EQ(map_recipe_field_from_key("Seed").error(),
            "unknown field `Seed`, expected one of `seed`, `size`, `water`, `density`, `levels`, `buildingKind`");
  EXPECT_EQ(map_feature_field_from_key("id").value(), 0u);
  // Position 6 explains a message tested further down: a feature array of six elements ends just
  // before its required geometry and is refused with length 6.
  EXPECT_EQ(map_feature_field_from_key("geometry").value(), 6u);
  // The last of the twenty keys, so a key inserted before it would shift this number.
  EXPECT_EQ(map_feature_field_from_key("stairLinkId").value(), 19u);
  // The colours are the fourth element, so a style array of three elements is refused for lacking
  // them.
  EXPECT_EQ(map_custom_style_field_from_key("colors").value(), 3u);
  EXPECT_EQ(map_custom_style_field_from_key("showFrame").value(), 7u);
  EXPECT_EQ(map_palette_field_from_key("waterLine").value(), 5u);
  EXPECT_EQ(map_palette_field_from_key("accent").value(), 8u);
  EXPECT_EQ(map_palette_field_from_key("Accent").error(),
            "unknown field `Accent`, expected one of `paper`, `land`, `ink`, `muted`, `water`, `waterLine`, "
            "`forest`, `roof`, `accent`");
  EXPECT_EQ(map_custom_style_field_from_key("colours").error(),
            "unknown field `colours`, expected one of `name`, `font`, `titleFont`, `colors`, `showCompass`, "
            "`showRegionOutlines`, `paperTexture`, `showFrame`");
  // Only the start is compared, which is enough to show the message's form and the first keys in
  // their order.
  EXPECT_TRUE(map_feature_field_from_key("title").error().starts_with(
      "unknown field `title`, expected one of `id`, `kind`, `placeKind`"));
}

// The drawn map that holds a refused studio map is refused with the check's message, on the text
// road with its position; a drawn map whose studio is null has none.
TEST(StudioMapReading, ARefusedStudioMapRefusesItsDrawnMap) {
  // Ends right after the key, so a test appends the studio map, or null, and the closing brace.
  const std::string drawn = R"({"id":"d","name":"n","widthIn":8,"heightIn":8,"studio":)";
  // Here the document's own version is 1 and only the generator's is wrong; either one being
  // unsupported gives the same message.
  const std::string refused =
      R"({"version":1,"generatorVersion":0,"kind":"realm","theme":"vellum",)" + kBody + "}";
  EXPECT_EQ(value_error<StampDocument>(drawn + refused + "}"), std::string(kUnsupportedMapStudioVersion));
  // Column 233 is the brace that closes the studio object: 55 characters lead up to it and the
  // object has 178. The check needs the whole record, so its refusal is placed at the end and not
  // at the wrong number.
  EXPECT_EQ(testing::text_error<StampDocument>(drawn + refused + "}"),
            std::string(kUnsupportedMapStudioVersion) + " at line 1 column 233");
  // A null leaves the optional empty instead of running the check on a blank map.
  EXPECT_FALSE(value_read<StampDocument>(drawn + "null}").studio);
  const StampDocument kept = value_read<StampDocument>(drawn + studio() + "}");
  ASSERT_TRUE(kept.studio);
  EXPECT_EQ(kept.studio->recipe.size, RecipeSize::medium);
}

TEST(StudioMapWriting, KeysAreWrittenInTheirOrderAndOnlyWhenSet) {
  // The text gives whole numbers for width and height, and they are written back as 1200.0 and
  // 800.0 because the fields are floating point.
  StudioMap m = value_read<StudioMap>(studio());
  EXPECT_EQ(
      json::write_compact(m),
      R"({"version":1,"generatorVersion":1,"kind":"realm","theme":"vellum","width":1200.0,"height":800.0,)"
      R"("recipe":{"seed":"isles","size":"medium","water":"coast","density":0.5},"features":[]})");
  // A flag that is set to false is written; only an unset one is left out. The same goes for the
  // other optional keys filled in below.
  m.show_grid = false;
  m.recipe.levels = 3;
  m.recipe.building_kind = MapBuildingKind::town_hall;
  m.floors = std::vector<std::string>{"Ground", "Cellar"};
  // The changed map still keeps the check's rules: as many details as names, one ground floor at 0
  // and a cellar below it. Keep it so, since the map is later used for a round trip.
  m.floor_details = std::vector<MapFloorDetail>{{0, MapFloorKind::ground}, {-2, MapFloorKind::cellar}};
  m.parent = MapParent{"m", "f"};
  EXPECT_EQ(
      json::write_compact(m),
      R"({"version":1,"generatorVersion":1,"kind":"realm","theme":"vellum","width":1200.0,"height":800.0,)"
      R"("recipe":{"seed":"isles","size":"medium","water":"coast","density":0.5,"levels":3,)"
      R"("buildingKind":"town-hall"},"features":[],"parent":{"mapId":"m","featureId":"f"},"showGrid":false,)"
      R"("floors":["Ground","Cellar"],"floorDetails":[{"elevation":0,"kind":"ground"},)"
      R"({"elevation":-2,"kind":"cellar"}]})");
  // The value form holds its keys in byte order.
  EXPECT_EQ(json::write_compact(json::to_value(m.floor_details->at(1))),
            R"({"elevation":-2,"kind":"cellar"})");
  // The text form above puts "mapId" first; in the value form "featureId" comes first, since f
  // sorts before m.
  EXPECT_EQ(json::write_compact(json::to_value(*m.parent)), R"({"featureId":"f","mapId":"m"})");
  testing::expect_round_trip(m);
  // A variant read from its one-key object form is written as its word.
  EXPECT_EQ(json::write_compact(value_read<MapRecipe>(R"({"seed":"s","size":"small","water":{"inland":null},)"
                                                      R"("density":0})")),
            R"({"seed":"s","size":"small","water":"inland","density":0.0})");
}

// The small records of a studio map through their named writers and shape readers: keys only
// when set, in their order in text and in byte order in the value form; the shape's tag found
// wherever it stands, on every input kind alike.
TEST(StudioMapWriting, TheSmallRecordsThroughTheirNamedEntries) {
  // The string is reused and emptied before each further writer, so each comparison sees one
  // record's text alone.
  std::string out;
  // The label's flag is set to false and is therefore written, while the unset members leave no
  // trace.
  write_feature_label_json(FeatureLabel{1, 2, {}, false, {}}, out);
  EXPECT_EQ(out, R"({"x":1.0,"y":2.0,"hidden":false})");
  // With the flag unset as well, only the two coordinates remain.
  EXPECT_EQ(json::write_compact(write_feature_label_value(FeatureLabel{1, 2, {}, {}, {}})),
            R"({"x":1.0,"y":2.0})");
  MapCustomStyle style;
  style.show_compass = false;
  style.show_region_outlines = style.paper_texture = style.show_frame = true;
  // The palette's nine colours are not optional: they are written even when empty, unlike the
  // unset members of the label above.
  const std::string colors =
      R"({"paper":"","land":"","ink":"","muted":"","water":"","waterLine":"","forest":"",)"
      R"("roof":"","accent":""})";
  out.clear();
  write_map_custom_style_json(style, out);
  EXPECT_EQ(out,
            R"({"name":"","font":"newsreader","titleFont":"newsreader","colors":)" + colors +
                R"(,"showCompass":false,"showRegionOutlines":true,"paperTexture":true,"showFrame":true})");
  const json::Value style_value = write_map_custom_style_value(style);
  // The keys are collected in the order the value holds them, so the comparison tests the order as
  // well as the set.
  std::vector<std::string> keys;
  for (const auto& member : style_value.as_object()) keys.push_back(member.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"colors", "font", "name", "paperTexture", "showCompass",
                                            "showFrame", "showRegionOutlines", "titleFont"}));
  out.clear();
  write_map_floor_detail_json_pretty(MapFloorDetail{-2, MapFloorKind::cellar}, out);
  EXPECT_EQ(out, "{\n  \"elevation\": -2,\n  \"kind\": \"cellar\"\n}");
  out.clear();
  // JSON has no infinity, so the writer puts null in its place.
  write_geometry_json(GeometryPoint{{std::numeric_limits<double>::infinity(), 4}}, out);
  EXPECT_EQ(out, R"({"type":"point","point":[null,4.0]})");
  // That substitution does not read back: null is no coordinate, and the shape just written is
  // refused.
  EXPECT_FALSE(read_geometry_json(out).ok());
  // In the value form "points" sorts before "type", so a reader that expected the tag first would
  // fail on this value.
  EXPECT_EQ(json::write_compact(write_geometry(GeometryLine{{{1, 2}}})),
            R"({"points":[[1.0,2.0]],"type":"line"})");

  // Sends one text through four readers: straight from text, and from the parsed value as
  // borrowed, as a map and as owned content. The text result is the reference that the other three
  // must equal.
  const auto each = [](std::string_view text) {
    const std::string from_text = [&] {
      auto r = read_geometry_json(text);
      // The text reader adds the place of the fault, which a parsed value no longer knows, so it
      // is cut off before comparing. If there is no place, find gives npos and the whole message
      // is kept.
      return r ? json::write_compact(r.value()) : r.error().substr(0, r.error().find(" at line"));
    }();
    auto v = json::parse(text).value();
    // The content reader gets a copy of its own, so the parsed value stays intact for the two
    // readers that look at it.
    for (auto r : {read_geometry_borrowed(v), read_geometry_map(v), read_geometry_content(json::Value(v))}) {
      EXPECT_EQ(r ? json::write_compact(r.value()) : r.error(), from_text) << text;
    }
    return from_text;
  };
  // In the array form the tag is taken off before the body is counted. That is why an array
  // holding only "point" is reported with length 0 and not 1.
  testing::run_cases({
      {"type after its points", each, R"({"points":[[1,2]],"type":"line"})",
       R"({"type":"line","points":[[1.0,2.0]]})"},
      {"point by position", each, R"(["point",[3,4]])", R"({"type":"point","point":[3.0,4.0]})"},
      {"no type", each, R"({"points":[]})", "missing field `type`"},
      {"empty array", each, "[]", "missing field `type`"},
      {"type outside the three", each, R"({"type":"circle"})",
       "unknown variant `circle`, expected one of `polygon`, `line`, `point`"},
      {"type 1", each, R"({"type":1,"points":[]})", "invalid type: integer `1`, expected variant identifier"},
      {"point named alone", each, R"(["point"])",
       "invalid length 0, expected struct variant Geometry::Point with 1 element"},
      {"polygon named alone", each, R"(["polygon"])",
       "invalid length 0, expected struct variant Geometry::Polygon with 1 element"},
      {"line without points", each, R"({"type":"line"})", "missing field `points`"},
      {"line with a width", each, R"({"type":"line","points":[],"width":1})",
       "unknown field `width`, expected `points`"},
      {"point with a width", each, R"({"type":"point","point":[1,2],"width":1})",
       "unknown field `width`, expected `point`"},
      {"a text", each, R"("point")",
       "invalid type: string \"point\", expected internally tagged enum Geometry"},
  });
  // Tested on text alone, because a parsed value has already reduced a repeated key to one. Column
  // 33 is the closing quote of the second "type".
  EXPECT_EQ(read_geometry_json(R"({"type":"line","points":[],"type":"line"})").error(),
            "duplicate field `type` at line 1 column 33");
  EXPECT_EQ(deserialize_map_custom_item_value(json::parse(R"({"symbol":"orb","size":1})").value()).error(),
            "unknown field `size`, expected `symbol`");
  EXPECT_EQ(deserialize_map_custom_item_value(json::Value(1)).error(),
            "Custom item metadata must be an object");
}

// A drawn map writes its studio map through the studio map's named writers, and those write
// what they hold through theirs: the indented writers continue the document from the level they
// are given, so the studio map written on its own at the drawn map's level is the text the drawn
// map holds, in both text forms and in the value form.
TEST(StudioMapWriting, TheNamedWritersContinueTheDocumentOfTheirHolder) {
  // Fills in the style, parent, floors, details and story, so that the nested writers have
  // something to write at several depths.
  const std::string full =
      studio(R"(,"customStyle":{"name":"s","font":"lora","titleFont":"manrope","colors":{"paper":"#ffffff",)"
             R"("land":"#eeeeee","ink":"#000000","muted":"#777777","water":"#0000ff","waterLine":"#0000aa",)"
             R"("forest":"#00ff00","roof":"#aa0000","accent":"#ff00ff"},"showFrame":false},)"
             R"("parent":{"mapId":"m","featureId":"f"},"floors":["Ground"],)"
             R"("floorDetails":[{"elevation":0,"kind":"ground"}],"story":{"version":1,"scenes":[]})");
  // The feature carries a floor because the map names one; without it the check would refuse the
  // map before anything was written.
  const std::string features =
      R"("features":[{"id":"a","kind":"landmark","itemKind":"custom","customItem":{"symbol":"orb"},)"
      R"("geometry":{"type":"point","point":[3,4]},"label":{"x":1,"y":2,"hidden":false},"floor":0}])";
  std::string text = full;
  // This depends on the base text holding the empty list spelt exactly so. If that spelling
  // changes, find gives npos and replace throws.
  text.replace(text.find(R"("features":[])"), std::string(R"("features":[])").size(), features);
  const StampDocument drawn =
      value_read<StampDocument>(R"({"id":"d","name":"n","widthIn":8,"heightIn":8,"studio":)" + text + "}");
  ASSERT_TRUE(drawn.studio);
  const std::string pretty = json::write_pretty(drawn);
  std::string alone;
  // Level 1 is where the studio object stands inside the drawn map, so its own keys are indented
  // by four spaces and its closing brace by two.
  write_studio_map_text_pretty(*drawn.studio, alone, 1);
  const std::string key = "\"studio\": ";
  // Must hold before the next line, which adds to the position found and would otherwise compare
  // an arbitrary piece of text.
  ASSERT_NE(pretty.find(key), std::string::npos);
  // Only as many characters as the separate text has are compared, so what follows the studio map
  // in the document does not matter.
  EXPECT_EQ(pretty.substr(pretty.find(key) + key.size(), alone.size()), alone);
  // Counts the depth through three writers: keys of the studio map at four spaces, a feature in
  // the list at six, its keys at eight, and the keys of its shape at ten.
  EXPECT_NE(alone.find("\n        \"geometry\": {\n          \"type\": \"point\""), std::string::npos)
      << alone;
  std::string compact;
  write_studio_map_text(*drawn.studio, compact);
  EXPECT_NE(json::write_compact(drawn).find("\"studio\":" + compact), std::string::npos);
  EXPECT_EQ(*json::to_value(drawn).find("studio"), write_studio_map_value(*drawn.studio));
  std::string parent;
  // At level 2 the keys stand at six spaces and the closing brace at four; the opening brace has
  // no indent, since it follows a key on the same line.
  write_map_parent_text_pretty(*drawn.studio->parent, parent, 2);
  EXPECT_EQ(parent, "{\n      \"mapId\": \"m\",\n      \"featureId\": \"f\"\n    }");
  testing::expect_round_trip(drawn);
}

// A fault deep inside a studio map or an atlas map read from text keeps its place in the whole
// text, on two lines, through the readers of the records that hold it.
TEST(StudioMapReading, AFaultInsideKeepsItsPlaceInTheWholeText) {
  const std::string drawn = "{\"id\":\"d\",\"name\":\"n\",\"widthIn\":8,\"heightIn\":8,\"studio\":\n";
  // The fault is a point of three numbers, four levels inside the feature list.
  std::string features =
      R"("features":[{"id":"a","kind":"land","geometry":{"type":"line","points":[[1,2,3]]}}])";
  std::string text = studio();
  text.replace(text.find(R"("features":[])"), std::string(R"("features":[])").size(), features);
  // Column 245 is the brace closing the geometry object, three characters after the number 3. The
  // type may stand anywhere among the keys, so the fault is placed at the end of the shape and not
  // at the point.
  EXPECT_EQ(testing::text_error<StampDocument>(drawn + text + "}"),
            "invalid length 3, expected 2 elements in sequence at line 2 column 245");
  // Here the place is the fault itself: column 25 is the closing quote of the "0" given for x.
  EXPECT_EQ(testing::text_error<WorldMap>(
                "{\"id\":\"a\",\"name\":\"b\",\"image\":\"c\",\n\"pins\":[{\"id\":\"p\",\"x\":\"0\"}]}"),
            "invalid type: string \"0\", expected f64 at line 2 column 25");
}

// The variant readers take what is left once the tag is found: an object's other members or an
// array's elements after the tag, with the variant's own refusals.
TEST(StudioMapReading, TheShapeBodiesAfterTheirTag) {
  // Each reader gets a body without its tag and returns the finished shape, so the written result
  // shows a "type" that the input did not have.
  auto body = [](auto reader, std::string_view text) {
    auto r = reader(json::parse(text).value());
    return r ? json::write_compact(r.value()) : r.error();
  };
  EXPECT_EQ(body(read_geometry_line, R"({"points":[[0,0],[10,5]]})"),
            R"({"type":"line","points":[[0.0,0.0],[10.0,5.0]]})");
  // The array form has one element, the list of points, hence the three opening brackets: body,
  // list, first point.
  EXPECT_EQ(body(read_geometry_polygon, R"([[[0,0],[1,0],[0,1]]])"),
            R"({"type":"polygon","points":[[0.0,0.0],[1.0,0.0],[0.0,1.0]]})");
  // The key differs by shape: a point takes "point", a line and a polygon take "points".
  EXPECT_EQ(body(read_geometry_point, R"({"points":[[1,2]]})"), "unknown field `points`, expected `point`");
  EXPECT_EQ(body(read_geometry_point, "[]"),
            "invalid length 0, expected struct variant Geometry::Point with 1 element");
  // The good first element does not save the body; anything after it is refused, with the full
  // length of 2.
  EXPECT_EQ(body(read_geometry_point, R"([[1,2],3])"), "invalid length 2, expected 1 element in sequence");
  // The length here is that of the coordinate pair, not of the body as in the two refusals before
  // it.
  EXPECT_EQ(body(read_geometry_point, R"({"point":[1,2,3]})"),
            "invalid length 3, expected 2 elements in sequence");
}

// The studio map, its recipe, parent and features, the palette, the enumerations and the atlas map
// records through their named entries: the same keys, order and refusals as the records' tables.
TEST(StudioMapWriting, TheDocumentAndItsEnumerationsThroughTheirNamedEntries) {
  const StudioMap m = value_read<StudioMap>(studio(R"(,"parent":{"mapId":"m","featureId":"f"})"));
  std::string out;
  write_studio_map_text(m, out);
  EXPECT_EQ(out, json::write_compact(m));
  out.clear();
  // Called without a level, the writer starts at the outermost one, which is why its text equals
  // that of the general writer.
  write_studio_map_text_pretty(m, out);
  EXPECT_EQ(out, json::write_pretty(m));
  // rfind with position 0 tries the start only, so this asks whether the text begins with these
  // keys. They come first because f and g sort before the other keys set here.
  EXPECT_EQ(
      json::write_compact(write_studio_map_value(m)).rfind(R"({"features":[],"generatorVersion":1,)", 0), 0u);
  out.clear();
  write_map_recipe_text(m.recipe, out);
  EXPECT_EQ(out, kRecipe);
  // The value form sorts the recipe's keys, so "density" moves from last to first.
  EXPECT_EQ(json::write_compact(write_map_recipe(m.recipe)),
            R"({"density":0.5,"seed":"isles","size":"medium","water":"coast"})");
  out.clear();
  write_map_parent_text(*m.parent, out);
  EXPECT_EQ(out, R"({"mapId":"m","featureId":"f"})");
  EXPECT_EQ(json::write_compact(write_map_parent_value(*m.parent)), R"({"featureId":"f","mapId":"m"})");

  // The keys are given in reverse, with the geometry ahead of the kind, and the text written below
  // must restore the record's order.
  auto feature =
      read_map_feature_json(R"({"geometry":{"type":"point","point":[1,2]},"kind":"land","id":"f"})");
  ASSERT_TRUE(feature.ok()) << feature.error();
  out.clear();
  write_map_feature_json(feature.value(), out);
  EXPECT_EQ(out, R"({"id":"f","kind":"land","geometry":{"type":"point","point":[1.0,2.0]}})");
  EXPECT_EQ(json::write_compact(write_map_feature_value(feature.value())),
            R"({"geometry":{"point":[1.0,2.0],"type":"point"},"id":"f","kind":"land"})");
  // The four nulls are accepted as unset optional members. The array then ends at index 6, where
  // the geometry is required.
  EXPECT_EQ(read_map_feature_json(R"(["f","land",null,null,null,null])").error(),
            "invalid length 6, expected struct MapFeature with 20 elements at line 1 column 32");
  EXPECT_EQ(read_feature_label_json(R"({"x":1})").error(), "missing field `y` at line 1 column 7");
  // Name and two fonts are there, but the colours at index 3 are not, so the length reported is 3.
  EXPECT_EQ(read_map_custom_style_json(R"(["n","lora","lora"])").error(),
            "invalid length 3, expected struct MapCustomStyle with 8 elements at line 1 column 19");

  const MapPalette empty;
  const std::string nine =
      R"({"paper":"","land":"","ink":"","muted":"","water":"","waterLine":"","forest":"","roof":"","accent":""})";
  out.clear();
  write_map_palette(empty, out);
  EXPECT_EQ(out, nine);
  out.clear();
  // The third argument selects the indented form, which must match the general writer's.
  write_map_palette(empty, out, true);
  EXPECT_EQ(out, json::write_pretty(empty));
  // With the palette alone as argument, the function returns a value instead of filling a string.
  // Empty colours are kept there too, so all nine keys are present.
  EXPECT_EQ(write_map_palette(empty).as_object().size(), 9u);

  EXPECT_EQ(deserialize_map_item_kind_value(json::Value("holding-cell")).value(), MapItemKind::holding_cell);
  // An enumeration word may also come as an object with that word as its only key and null as the
  // value.
  EXPECT_EQ(deserialize_recipe_water_value(json::parse(R"({"inland":null})").value()).value(),
            RecipeWater::inland);
  // Anything other than null under the word is refused, even though the word itself is known.
  EXPECT_EQ(deserialize_recipe_water_value(json::parse(R"({"inland":0})").value()).error(),
            "invalid type: integer `0`, expected unit");
  // The same word is a map kind but not a place kind, so the two enumerations must not share a
  // reader; line by line, one refuses it and the other accepts it.
  EXPECT_EQ(
      deserialize_map_place_kind_value(json::Value("realm")).error().rfind("unknown variant `realm`", 0), 0u);
  EXPECT_EQ(deserialize_map_kind_value(json::Value("realm")).value(), MapKind::realm);
  EXPECT_EQ(deserialize_map_floor_kind_value(json::Value(2)).error(),
            "invalid type: integer `2`, expected string or map");
  // From here on only acceptance of one word is tested for each remaining reader, not which
  // enumerator comes back.
  EXPECT_TRUE(deserialize_map_theme_value(json::Value("minimal")).ok());
  EXPECT_TRUE(deserialize_map_font_value(json::Value("space-grotesk")).ok());
  EXPECT_TRUE(deserialize_recipe_size_value(json::Value("large")).ok());
  EXPECT_TRUE(deserialize_map_building_kind_value(json::Value("town-hall")).ok());
  EXPECT_TRUE(deserialize_feature_kind_value(json::Value("garden")).ok());
  EXPECT_TRUE(deserialize_map_custom_item_symbol_value(json::Value("plant")).ok());
  EXPECT_EQ(json::write_compact(write_recipe_size_value(RecipeSize::medium)), R"("medium")");

  // An atlas map skips a key it does not know, whereas a studio map refuses one. The skipped "zz"
  // is not kept, so it is missing from the written text.
  auto map = read_world_map_text(R"({"image":"i","zz":[1],"name":"n","id":"m"})");
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_EQ(json::write_compact(map.value()), R"({"id":"m","name":"n","image":"i"})");
  // Skipping unknown keys does not extend to repeated ones: a known key given twice is refused, at
  // the closing quote of the second.
  EXPECT_EQ(read_world_map_text(R"({"id":"m","name":"n","image":"i","id":"m"})").error(),
            "duplicate field `id` at line 1 column 37");
  // The leading null is accepted, so the refusal comes only from the array ending before the
  // element at index 3.
  EXPECT_EQ(read_map_pin_text(R"([null,"p",1])").error(),
            "invalid length 3, expected struct MapPin with 8 elements at line 1 column 12");
  EXPECT_EQ(read_map_scale_calibration_text(R"({"start":[0,0],"end":[1,1]})").error(),
            "missing field `distance` at line 1 column 27");
}

// The World's atlas maps in `world.json` text are read by the atlas map's own text reader.
TEST(AtlasMapText, WorldMapsAreReadThroughTheMapReader) {
  // Behaviour alone could not tell which reader was used, so the test looks into the field table
  // that describes the World and compares the function registered there.
  const json::RecordInfo* world = sorvel_json_record(json::Exact<World>{});
  const json::Field* maps = nullptr;
  for (std::uint32_t i = 0; i < world->count; ++i)
    if (world->fields[i].key == "maps") maps = &world->fields[i];
  // The pointer stays null when no field has the key, so this must come before the field is used.
  ASSERT_NE(maps, nullptr);
  // The field's own type is the list; the reader belongs to the type of its elements.
  ASSERT_NE(maps->type->elem, nullptr);
  const json::NamedReaders* readers = json::named_readers_of(*maps->type->elem);
  ASSERT_NE(readers, nullptr);
  // The outer parentheses are needed: without them the comma between the template arguments would
  // split the macro's argument in two.
  EXPECT_EQ(readers->text, (&json::text_reader<WorldMap, &read_world_map_text>));
}

// A custom item's symbol, read from the item's parsed value, goes through the symbol's own reader.
TEST(MapEnumerationValues, CustomItemSymbolIsReadThroughItsValueReader) {
  const json::RecordInfo* wire = sorvel_json_record(json::Exact<Wire>{});
  // The table must hold exactly one field, because the reader is then taken from index 0 without a
  // search by key.
  ASSERT_EQ(wire->count, 1u);
  const json::NamedReaders* readers = json::named_readers_of(*wire->fields[0].type);
  ASSERT_NE(readers, nullptr);
  EXPECT_EQ(readers->owned,
            (&json::owned_reader<MapCustomItemSymbol, &deserialize_map_custom_item_symbol_value>));
  // Shows the route at work: the word in its one-key object form is accepted, and the result is
  // the symbol itself, not an item around it.
  EXPECT_EQ(read_custom_item_metadata(json::parse(R"({"symbol":{"plant":null}})").value()).value(),
            MapCustomItemSymbol::plant);
  EXPECT_EQ(read_custom_item_metadata(json::parse(R"({"symbol":2})").value()).error(),
            "invalid type: integer `2`, expected string or map");
}

// A floor's kind, read from the floor detail's parsed value, goes through the kind's own reader.
TEST(MapEnumerationValues, FloorKindIsReadThroughItsValueReader) {
  // A floor detail is registered with a reader of its own and not as a plain record, so its fields
  // are reached through the record it is written as.
  const json::CustomInfo* detail = sorvel_json_custom(json::Exact<MapFloorDetail>{});
  ASSERT_NE(detail->written_as, nullptr);
  // The cast is right only while that type describes a record. The count and the key checked next
  // guard the use of index 1 as the kind.
  const auto* record = static_cast<const json::RecordInfo*>(detail->written_as->info);
  ASSERT_EQ(record->count, 2u);
  ASSERT_EQ(record->fields[1].key, "kind");
  const json::NamedReaders* readers = json::named_readers_of(*record->fields[1].type);
  ASSERT_NE(readers, nullptr);
  EXPECT_EQ(readers->owned, (&json::owned_reader<MapFloorKind, &deserialize_map_floor_kind_value>));
  // The same route from end to end: the kind in its object form is understood inside a whole floor
  // detail.
  EXPECT_EQ(
      deserialize_map_floor_detail_value(json::parse(R"({"elevation":0,"kind":{"cellar":null}})").value())
          ->kind,
      MapFloorKind::cellar);
  // The word must match in case. Only the start of the message is compared, as the list of known
  // words follows it.
  EXPECT_EQ(deserialize_map_floor_detail_value(json::parse(R"({"elevation":0,"kind":"Cellar"})").value())
                .error()
                .rfind("unknown variant `Cellar`", 0),
            0u);
}

// A feature's custom item, in a parsed value, goes through deserialize_map_custom_item_value.
TEST(MapEnumerationValues, FeatureCustomItemIsReadThroughItsReader) {
  const json::RecordInfo* feature = sorvel_json_record(json::Exact<MapFeature>{});
  const json::Field* item = nullptr;
  for (std::uint32_t i = 0; i < feature->count; ++i)
    if (feature->fields[i].key == "customItem") item = &feature->fields[i];
  ASSERT_NE(item, nullptr);
  // The item is optional, so the field's type wraps it, and the readers are looked up on the type
  // inside.
  ASSERT_NE(item->type->elem, nullptr);
  const json::NamedReaders* readers = json::named_readers_of(*item->type->elem);
  ASSERT_NE(readers, nullptr);
  EXPECT_EQ(readers->borrowed, (&json::borrowed_reader<MapCustomItem, &deserialize_map_custom_item_value>));
  // Both ways of handing over a parsed value, lent or given away, must lead to the same function;
  // otherwise a custom item could be refused in different words depending on who holds it.
  EXPECT_EQ(readers->owned, (&json::owned_reader<MapCustomItem, &deserialize_map_custom_item_value>));
}

}  // namespace
}  // namespace sorvel::model
