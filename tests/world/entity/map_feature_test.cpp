// A studio map feature with its label, custom item and shape.
#include "model/world/maps/map_feature.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;
using testing::value_read;

// A bare member without braces or commas. Its whole numbers come back as 1.0 and 2.0 when written.
const std::string kPoint = R"("geometry":{"type":"point","point":[1,2]})";

// Unlike `with` in entity_test.cpp, `more` has to bring its own leading comma; an empty text gives
// the smallest accepted feature.
std::string feature(const std::string& more) { return R"({"id":"f","kind":"land",)" + kPoint + more + "}"; }

TEST(FeatureLabel, Forms) {
  // `x` and `y` are required; the other three may be null or left off the end, so
  // `[1,2,null,true]` stops at `hidden` and is accepted. An array that is too short reports the
  // number of elements it had. Whole numbers are taken as f64, but a 1 is not taken as true.
  testing::run_cases({
      {"whole numbers", value_error<FeatureLabel>, R"({"x":3,"y":-2})", ""},
      {"null rotation", value_error<FeatureLabel>, R"({"x":3,"y":-2,"rotation":null})", ""},
      {"x as text", value_error<FeatureLabel>, R"({"x":"3","y":1})",
       "invalid type: string \"3\", expected f64"},
      {"without y", value_error<FeatureLabel>, R"({"x":1})", "missing field `y`"},
      {"foreign key", value_error<FeatureLabel>, R"({"x":1,"y":2,"z":0})",
       "unknown field `z`, expected one of `x`, `y`, `rotation`, `hidden`, `manual`"},
      {"empty array", value_error<FeatureLabel>, "[]",
       "invalid length 0, expected struct FeatureLabel with 5 elements"},
      {"one element", value_error<FeatureLabel>, "[1]",
       "invalid length 1, expected struct FeatureLabel with 5 elements"},
      {"up to hidden", value_error<FeatureLabel>, "[1,2,null,true]", ""},
      {"six elements", value_error<FeatureLabel>, "[1,2,null,null,null,1]",
       "invalid length 6, expected fewer elements in array"},
      {"hidden as a number", value_error<FeatureLabel>, "[1,2,null,1]",
       "invalid type: integer `1`, expected a boolean"},
  });
  // An explicit false is kept apart from an absent flag: `hidden` is written back as false, while
  // `rotation` and `manual` are left out.
  const FeatureLabel label = value_read<FeatureLabel>(R"({"x":3,"y":-2,"hidden":false})");
  EXPECT_EQ(label.x, 3.0);
  EXPECT_EQ(json::write_compact(label), R"({"x":3.0,"y":-2.0,"hidden":false})");
  EXPECT_EQ(json::write_compact(value_read<FeatureLabel>("[1,2]")), R"({"x":1.0,"y":2.0})");
  testing::expect_round_trip(FeatureLabel{1.5, 2, -90, true, false});
}

TEST(MapFeature, Geometry) {
  // `type` selects which other key is allowed: `points` for a line, `point` for a point. By
  // position the type comes first and its coordinates second, as in `["point",[3,4]]`. Coordinates
  // have to be an array of exactly two numbers, and the two length faults are worded differently:
  // one number lacks an element, three leave one over.
  testing::run_cases({
      {"line of two points", value_error<MapFeature>,
       R"({"id":"f","kind":"road","geometry":{"type":"line","points":[[0,0],[10,5]]}})", ""},
      {"extra key in a line", value_error<MapFeature>,
       R"({"id":"f","kind":"road","geometry":{"type":"line","points":[],"width":2}})",
       "unknown field `width`, expected `points`"},
      {"points in a point", value_error<MapFeature>,
       R"({"id":"f","kind":"land","geometry":{"type":"point","points":[[1,2]]}})",
       "unknown field `points`, expected `point`"},
      {"point of three numbers", value_error<MapFeature>,
       R"({"id":"f","kind":"land","geometry":{"type":"point","point":[1,2,3]}})",
       "invalid length 3, expected 2 elements in sequence"},
      {"point of one number", value_error<MapFeature>,
       R"({"id":"f","kind":"land","geometry":{"type":"point","point":[1]}})",
       "invalid length 1, expected an array of length 2"},
      {"point as x and y", value_error<MapFeature>,
       R"({"id":"f","kind":"land","geometry":{"type":"point","point":{"x":1,"y":2}}})",
       "invalid type: map, expected an array of length 2"},
      {"no type", value_error<MapFeature>, R"({"id":"f","kind":"land","geometry":{"points":[]}})",
       "missing field `type`"},
      {"unknown shape", value_error<MapFeature>, R"({"id":"f","kind":"land","geometry":{"type":"circle"}})",
       "unknown variant `circle`, expected one of `polygon`, `line`, `point`"},
      {"shape by position", value_error<MapFeature>, R"({"id":"f","kind":"land","geometry":["point",[3,4]]})",
       ""},
      {"empty shape array", value_error<MapFeature>, R"({"id":"f","kind":"land","geometry":[]})",
       "missing field `type`"},
      {"shape as text", value_error<MapFeature>, R"({"id":"f","kind":"land","geometry":"point"})",
       "invalid type: string \"point\", expected internally tagged enum Geometry"},
  });
  // `type` comes last here, so `points` has to be kept until the shape is known. A reader that
  // decided on the first key would fail on this text.
  auto late_type = json::read_text<MapFeature>(
      R"({"id":"f","kind":"water","geometry":{"points":[[0,0],[4,0],[4,4]],"type":"polygon"}})");
  ASSERT_TRUE(late_type.ok()) << late_type.error();
  const auto* polygon = std::get_if<GeometryPolygon>(&late_type->geometry);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->points.size(), 3u);
  // Column 56 is the closing quote of the second `type`; a repeat is an error even though both
  // name the same shape.
  EXPECT_EQ(text_error<MapFeature>(R"({"id":"f","kind":"land","geometry":{"type":"line","type":"line"}})"),
            "duplicate field `type` at line 1 column 56");
}

// The unknown-field message lists the twenty keys in record order. The array form and the written
// form follow the same order, so moving a field changes all three.
TEST(MapFeature, Fields) {
  // The floors are u8, so 255 passes and 256 does not, while `variant` goes up to 4294967295. In a
  // custom item the later `symbol` wins, which is why `gem` followed by `orb` is accepted although
  // `gem` alone is unknown. By position the geometry is the seventh element, and optional elements
  // missing before it are passed over. So `["f","land"]` also reports length 6: the six places
  // before the missing geometry, not the two elements given.
  testing::run_cases({
      {"minimal", value_error<MapFeature>, feature(""), ""},
      {"foreign key", value_error<MapFeature>, feature(R"(,"colour":"red")"),
       "unknown field `colour`, expected one of `id`, `kind`, `placeKind`, `buildingKind`, `itemKind`, "
       "`customItem`, `geometry`, `name`, `description`, `label`, `variant`, `size`, `rotation`, `locked`, "
       "`nameLocked`, `entityId`, `childMapId`, `floor`, `targetFloor`, `stairLinkId`"},
      {"without geometry", value_error<MapFeature>, R"({"id":"f","kind":"land"})",
       "missing field `geometry`"},
      {"without anything", value_error<MapFeature>, "{}", "missing field `id`"},
      {"kind in capitals", value_error<MapFeature>, R"({"id":"f","kind":"Land",)" + kPoint + "}",
       "unknown variant `Land`, expected one of `land`, `water`, `river`, `road`, `wall`, `region`, "
       "`forest`, "
       "`mountain`, `settlement`, `building`, `room`, `corridor`, `door`, `stairs`, `landmark`, `contour`, "
       "`garden`"},
      {"null name", value_error<MapFeature>, feature(R"(,"name":null)"), ""},
      {"largest variant", value_error<MapFeature>, feature(R"(,"variant":4294967295)"), ""},
      {"variant -1", value_error<MapFeature>, feature(R"(,"variant":-1)"),
       "invalid value: integer `-1`, expected u32"},
      {"variant 1.5", value_error<MapFeature>, feature(R"(,"variant":1.5)"),
       "invalid type: floating point `1.5`, expected u32"},
      {"floor 255", value_error<MapFeature>, feature(R"(,"floor":255)"), ""},
      {"floor 256", value_error<MapFeature>, feature(R"(,"targetFloor":256)"),
       "invalid value: integer `256`, expected u8"},
      {"whole-number size", value_error<MapFeature>, feature(R"(,"size":3,"rotation":90)"), ""},
      {"custom item", value_error<MapFeature>,
       feature(R"(,"itemKind":"custom","customItem":{"symbol":"orb"})"), ""},
      {"null custom item", value_error<MapFeature>, feature(R"(,"customItem":null)"), ""},
      {"custom item as text", value_error<MapFeature>, feature(R"(,"customItem":"orb")"),
       "Custom item metadata must be an object"},
      {"custom item as an array", value_error<MapFeature>, feature(R"(,"customItem":["orb"])"),
       "Custom item metadata must be an object"},
      {"custom item of an unknown symbol", value_error<MapFeature>,
       feature(R"(,"customItem":{"symbol":"gem"})"),
       "unknown variant `gem`, expected one of `crystal`, `orb`, `relic`, `device`, `portal`, `sigil`, "
       "`vessel`, "
       "`plant`"},
      {"custom item naming its symbol twice", value_error<MapFeature>,
       feature(R"(,"customItem":{"symbol":"gem","symbol":"orb"})"), ""},
      {"custom item without symbol", value_error<MapFeature>, feature(R"(,"customItem":{})"),
       "missing field `symbol`"},
      {"custom item with more", value_error<MapFeature>,
       feature(R"(,"customItem":{"symbol":"orb","glow":1})"), "unknown field `glow`, expected `symbol`"},
      {"label without y", value_error<MapFeature>, feature(R"(,"label":{"x":1})"), "missing field `y`"},
      {"seven by position", value_error<MapFeature>, R"(["f","land",null,null,null,null,["point",[1,2]]])",
       ""},
      {"six by position", value_error<MapFeature>, R"(["f","land",null,null,null,null])",
       "invalid length 6, expected struct MapFeature with 20 elements"},
      {"two by position", value_error<MapFeature>, R"(["f","land"])",
       "invalid length 6, expected struct MapFeature with 20 elements"},
  });
  // The text starts with the seven elements up to the geometry, and the loop adds 14 nulls, for 7
  // to 20, which makes 21. The first twenty can be read, so the length is the fault.
  std::string twenty_one = R"(["f","land",null,null,null,null,["point",[1,2]])";
  for (int i = 7; i < 21; ++i) twenty_one += ",null";
  EXPECT_EQ(value_error<MapFeature>(twenty_one + "]"), "invalid length 21, expected fewer elements in array");
}

TEST(MapFeature, WrittenForm) {
  // Null `name` and `label` read as absent, so this equals a feature that does not mention them,
  // as the comparisons below confirm.
  const MapFeature minimal = value_read<MapFeature>(feature(R"(,"name":null,"label":null)"));
  const std::string three = R"({"id":"f","kind":"land","geometry":{"type":"point","point":[1.0,2.0]}})";
  EXPECT_EQ(json::write_compact(minimal), three);
  EXPECT_EQ(value_read<MapFeature>(R"(["f","land",null,null,null,null,["point",[1,2]]])"), minimal);
  // A json::Value writes its keys in alphabetical order at both depths: `geometry` before `id`,
  // and `point` before `type`. The direct writer keeps record order, so the two texts differ
  // although the data is the same.
  EXPECT_EQ(json::write_compact(json::to_value(minimal)),
            R"({"geometry":{"point":[1.0,2.0],"type":"point"},"id":"f","kind":"land"})");

  // False and zero are values here, not defaults to be dropped; compare `pinned` in a World entry,
  // which is left out when false. The keys come back in record order, with `size` before `locked`,
  // not in the order of the input.
  const MapFeature set_false = value_read<MapFeature>(feature(R"(,"locked":false,"size":0,"floor":0)"));
  EXPECT_EQ(
      json::write_compact(set_false),
      R"({"id":"f","kind":"land","geometry":{"type":"point","point":[1.0,2.0]},"size":0.0,"locked":false,)"
      R"("floor":0})");

  // The twenty keys stand in exact reverse of record order, so the next comparison can pass only
  // if the writer uses its own order.
  const MapFeature full = value_read<MapFeature>(
      R"({"stairLinkId":"s1","targetFloor":1,"floor":0,"childMapId":"m2","entityId":"e1","nameLocked":true,)"
      R"("locked":false,"rotation":45,"size":12.5,"variant":3,"label":{"x":4,"y":5,"manual":true},)"
      R"("description":"Up.","name":"Stair","customItem":{"symbol":"sigil"},"itemKind":"custom",)"
      R"("buildingKind":"town-hall","placeKind":"castle","geometry":{"type":"point","point":[4,5]},)"
      R"("kind":"stairs","id":"f9"})");
  // `rotation` 45 becomes 45.0 because it is a floating-point number, while `variant` and the
  // floors are integers and stay as they are.
  EXPECT_EQ(
      json::write_compact(full),
      R"({"id":"f9","kind":"stairs","placeKind":"castle","buildingKind":"town-hall","itemKind":"custom",)"
      R"("customItem":{"symbol":"sigil"},"geometry":{"type":"point","point":[4.0,5.0]},"name":"Stair",)"
      R"("description":"Up.","label":{"x":4.0,"y":5.0,"manual":true},"variant":3,"size":12.5,)"
      R"("rotation":45.0,"locked":false,"nameLocked":true,"entityId":"e1","childMapId":"m2","floor":0,)"
      R"("targetFloor":1,"stairLinkId":"s1"})");
  testing::expect_round_trip(full);
  testing::expect_round_trip(minimal);
}

}  // namespace
}  // namespace sorvel::model
