// The studio map check: one document breaking each rule, in the order the check reaches the
// rules, gives that rule's message; the caps on features and points hold at their bounds; a
// studio map that fails the check refuses the drawn map on every road.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/world/maps/drawn_map.hpp"
#include "model/world/maps/studio_map.hpp"

namespace sorvel::model {
namespace {

// Builds the whole sentence, not a fragment, because rows compare the full message. The subject
// "dimensions" gives "The map studio document has invalid dimensions; the saved map has not been
// changed."
std::string invalid(const std::string& subject) {
  return "The map studio document has invalid " + subject + "; the saved map has not been changed.";
}

// Nine valid colours, each "#" and six hex digits, mixing digits with lower and upper case. A row
// that starts from these and spoils one colour therefore has a single fault.
MapPalette palette() {
  return {"#aabbcc", "#AABBCC", "#a0B1c2", "#000000", "#ffffff", "#123456", "#abcdef", "#ABCDEF", "#0f0F0f"};
}

// The default place (10, 10) lies inside the 1200 by 800 map of sound_map(). The floor, label,
// item and link stay unset, so rows add only what they test.
MapFeature point_feature(std::string id, double x = 10, double y = 10) {
  MapFeature f;
  f.id = std::move(id);
  f.kind = FeatureKind::landmark;
  f.geometry = GeometryPoint{{x, y}};
  return f;
}

// The two numbers have the same type, so swapping them still compiles: the first is the floor the
// stairs stand on, the second the floor they lead to. stairs("a", 0, 1, "s") goes from 0 to 1.
MapFeature stairs(std::string id, std::uint8_t floor, std::uint8_t target, std::string link) {
  MapFeature f = point_feature(std::move(id));
  f.kind = FeatureKind::stairs;
  f.floor = floor;
  f.target_floor = target;
  f.stair_link_id = std::move(link);
  return f;
}

MapCustomStyle style(std::string name) {
  MapCustomStyle s;
  s.name = std::move(name);
  s.colors = palette();
  return s;
}

FeatureLabel label(double x, double y, std::optional<double> rotation = std::nullopt) {
  FeatureLabel l;
  l.x = x;
  l.y = y;
  l.rotation = rotation;
  return l;
}

// Only the version is set, so a refusal of this story can come from nothing else a row chose.
MapStory story_of_version(std::uint32_t version) {
  MapStory s;
  s.version = version;
  return s;
}

// The base that each row alters. It must pass the check unaltered, or a row would report this
// map's fault instead of its own; the first row of the table holds it to that.
StudioMapWire sound_map() {
  StudioMapWire m;
  m.width = 1200;
  m.height = 800;
  m.recipe.seed = "isles";
  m.recipe.density = 0.5;
  // The id "f1" is relied on below: one row adds a second "f1" to get a clash, another adds "F1"
  // to show that case matters.
  m.features.push_back(point_feature("f1"));
  return m;
}

// Two named floors, ground and upper.
void two_floors(StudioMapWire& m) {
  m.floors = std::vector<std::string>{"Ground", "Upper"};
  m.floor_details = std::vector<MapFloorDetail>{{0, MapFloorKind::ground}, {1, MapFloorKind::upper}};
  // Once floors are named, a feature without a floor is refused, so the features already present
  // are put on floor 0. Features added or replaced after this call must bring their own floor.
  for (MapFeature& f : m.features) f.floor = 0;
}

// Turns the result into one comparable string: empty when the map passes, the message when it is
// refused.
std::string check(const StudioMapWire& m) {
  auto r = validate_map_studio(m);
  return r ? std::string() : r.error();
}

struct Row {
  const char* name;
  // A std::function rather than a plain function pointer, because one row's lambda captures the
  // long style name.
  std::function<void(StudioMapWire&)> change;
  std::string message;  // "" passes
};

void run(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // A fresh map for each row keeps one row's change from reaching the next. EXPECT_EQ lets the
    // later rows run after a failure, and the row's name tells which one failed.
    StudioMapWire m = sound_map();
    row.change(m);
    EXPECT_EQ(check(m), row.message) << row.name;
  }
}

// Where a row breaks two rules, the expected message belongs to the one checked first. Moving a
// rule in the check therefore shows up here even if each rule still works by itself.
TEST(StudioMapCheck, EachBrokenRuleGivesItsMessageInTheCheckOrder) {
  const std::string version(kUnsupportedMapStudioVersion);
  // Written out because it begins "The map has", not "The map studio document has", so invalid()
  // cannot build it.
  const std::string story_version = "The map has invalid story version; the saved map has not been changed.";
  const std::string four_bytes = "\xF0\x9F\x97\xBA";  // one character of four bytes
  std::string name_80;
  // Eighty characters of four bytes make 320 bytes. The row using this name passes, while 81
  // one-byte letters are refused, so the limit of 80 counts characters and not bytes.
  for (int i = 0; i < 80; ++i) name_80 += four_bytes;
  run({
      {"a sound map", [](StudioMapWire&) {}, ""},
      // Version first, then the story, each before every other rule.
      {"generator version 2",
       [](StudioMapWire& m) {
         m.generator_version = 2;
         // A width of 0 is a second fault. Getting the version message shows that the version is
         // looked at before the dimensions.
         m.width = 0;
       },
       version},
      {"version 0", [](StudioMapWire& m) { m.version = 0; }, version},
      {"a story of version 2",
       [](StudioMapWire& m) {
         m.story = story_of_version(2);
         // Again a second fault: the story's message must win over the one for dimensions.
         m.width = 0;
       },
       story_version},
      {"a story of version 1", [](StudioMapWire& m) { m.story = story_of_version(1); }, ""},
      {"width 0.5, style broken too",
       [](StudioMapWire& m) {
         m.width = 0.5;
         // The dimensions message is expected although the style is broken as well, which fixes
         // the size rule ahead of the style rule.
         m.custom_style = MapCustomStyle();
       },
       invalid("dimensions")},
      {"height 10000.5", [](StudioMapWire& m) { m.height = 10000.5; }, invalid("dimensions")},
      {"width 1, height 10000",
       [](StudioMapWire& m) {
         m.width = 1;
         m.height = 10000;
         // The point at x = 10 would lie outside a map of width 1, so it moves to x = 1. That is
         // exactly on the edge, and the edge counts as inside.
         m.features[0].geometry = GeometryPoint{{1, 10}};
       },
       ""},
      {"width not a number", [](StudioMapWire& m) { m.width = std::nan(""); }, invalid("dimensions")},
      {"a style of 80 four-byte characters", [&](StudioMapWire& m) { m.custom_style = style(name_80); }, ""},
      {"a style named with 81 characters",
       [](StudioMapWire& m) { m.custom_style = style(std::string(81, 's')); }, invalid("custom style")},
      {"an unnamed style", [](StudioMapWire& m) { m.custom_style = style(""); }, ""},
      {"a colour of five digits",
       [](StudioMapWire& m) {
         // Starting from a valid style leaves the accent below as the only fault: a sign and five
         // digits, one short.
         m.custom_style = style("s");
         m.custom_style->colors.accent = "#abcde";
       },
       invalid("custom style")},
      {"a colour without its sign",
       [](StudioMapWire& m) {
         m.custom_style = style("s");
         // Seven characters, the same length as a valid colour, so a test of length alone would
         // let it through.
         m.custom_style->colors.paper = "abcdef0";
       },
       invalid("custom style")},
      {"a colour past F",
       [](StudioMapWire& m) {
         m.custom_style = style("s");
         // The letter g is the first one past the hex digits, and it stands last, so the whole
         // colour has to be examined.
         m.custom_style->colors.water_line = "#abcdeg";
       },
       invalid("custom style")},
      {"a seed of three spaces", [](StudioMapWire& m) { m.recipe.seed = "   "; },
       invalid("generation settings")},
      {"a seed of ideographic and no-break spaces", [](StudioMapWire& m) { m.recipe.seed = "\u3000\u00a0"; },
       invalid("generation settings")},
      {"a seed of 256 characters after a space",
       [](StudioMapWire& m) { m.recipe.seed = " " + std::string(255, 's'); }, ""},
      {"a seed of 257 characters", [](StudioMapWire& m) { m.recipe.seed = std::string(257, 's'); },
       invalid("generation settings")},
      {"density -0", [](StudioMapWire& m) { m.recipe.density = -0.0; }, ""},
      {"density 1", [](StudioMapWire& m) { m.recipe.density = 1; }, ""},
      {"density 1.5", [](StudioMapWire& m) { m.recipe.density = 1.5; }, invalid("generation settings")},
      {"levels 0", [](StudioMapWire& m) { m.recipe.levels = 0; }, invalid("generation settings")},
      {"levels 5", [](StudioMapWire& m) { m.recipe.levels = 5; }, ""},
      {"levels 6", [](StudioMapWire& m) { m.recipe.levels = 6; }, invalid("generation settings")},
      {"a floor shown without named floors", [](StudioMapWire& m) { m.active_floor = 0; },
       invalid("floor selection without named floors")},
      {"floor details without named floors",
       [](StudioMapWire& m) {
         m.floor_details = std::vector<MapFloorDetail>{{0, MapFloorKind::ground}};
       },
       invalid("floor details")},
      {"six floor names",
       [](StudioMapWire& m) {
         two_floors(m);
         // The details still number two, which does not match six names either. The expected
         // message shows that the names are checked before the two counts are compared.
         m.floors = std::vector<std::string>(6, "F");
       },
       invalid("floor names or selection")},
      {"no floor names",
       [](StudioMapWire& m) {
         two_floors(m);
         // The list is emptied, not unset. A map without the list passes, but a list that is
         // present must hold a name.
         m.floors->clear();
       },
       invalid("floor names or selection")},
      {"a floor name of 513 characters",
       [](StudioMapWire& m) {
         // Only the second name is made too long, so a check that stopped at the first would miss
         // it.
         two_floors(m);
         (*m.floors)[1] = std::string(513, 'n');
       },
       invalid("floor names or selection")},
      {"floor 2 shown of two",
       [](StudioMapWire& m) {
         two_floors(m);
         // Floors are counted from 0, so two names allow 0 and 1, and 2 is the first number
         // refused.
         m.active_floor = 2;
       },
       invalid("floor names or selection")},
      {"floor 1 shown of two",
       [](StudioMapWire& m) {
         two_floors(m);
         m.active_floor = 1;
       },
       ""},
      {"names without details need no ground floor",
       [](StudioMapWire& m) {
         two_floors(m);
         m.floor_details.reset();
       },
       ""},
      {"one detail for two floors",
       [](StudioMapWire& m) {
         two_floors(m);
         // Details, when given, must match the names in number; here two names meet one detail.
         m.floor_details->pop_back();
       },
       invalid("floor details")},
      {"an upper floor at 0",
       [](StudioMapWire& m) {
         // The ground floor already stands at 0, so this covers both an upper floor that is not
         // above ground and two floors sharing an elevation.
         two_floors(m);
         (*m.floor_details)[1] = {0, MapFloorKind::upper};
       },
       invalid("floor kind or elevation")},
      {"two uppers at 1",
       [](StudioMapWire& m) {
         // Elevation 1 suits an upper floor, so the fault is the repetition. The ground floor is
         // gone too, yet the elevation message comes first.
         two_floors(m);
         (*m.floor_details)[0] = {1, MapFloorKind::upper};
       },
       invalid("floor kind or elevation")},
      {"an elevation of 5",
       [](StudioMapWire& m) {
         two_floors(m);
         (*m.floor_details)[1] = {5, MapFloorKind::upper};
       },
       invalid("floor kind or elevation")},
      {"a cellar above ground",
       [](StudioMapWire& m) {
         two_floors(m);
         (*m.floor_details)[1] = {1, MapFloorKind::cellar};
       },
       invalid("floor kind or elevation")},
      {"ground and basement",
       [](StudioMapWire& m) {
         two_floors(m);
         (*m.floor_details)[1] = {-1, MapFloorKind::basement};
       },
       ""},
      {"a cellar and an upper floor",
       [](StudioMapWire& m) {
         // Elevations -1 and 1 fit a cellar and an upper floor and differ from each other, so the
         // absent ground floor is the only fault left.
         two_floors(m);
         (*m.floor_details)[0] = {-1, MapFloorKind::cellar};
       },
       invalid("missing ground floor")},
      {"10001 features",
       [](StudioMapWire& m) {
         // One feature is already there, so the resize adds 10000 copies with the same id. The
         // repeated ids and the blank parent below are further faults, and the count must be
         // reported before them.
         m.features.resize(10001, point_feature("same"));
         m.parent = MapParent{" ", "f"};
       },
       invalid("feature count")},
      {"a blank parent map",
       [](StudioMapWire& m) {
         m.parent = MapParent{" ", "f"};
       },
       invalid("parent identity")},
      {"a parent feature of 257 characters",
       [](StudioMapWire& m) {
         m.parent = MapParent{"m", std::string(257, 'f')};
       },
       invalid("parent identity")},
      {"a feature on floor 0 without named floors", [](StudioMapWire& m) { m.features[0].floor = 0; },
       invalid("feature floors without named floors")},
      {"a feature without a floor among named floors",
       [](StudioMapWire& m) {
         two_floors(m);
         // Takes back the floor that two_floors() has just set.
         m.features[0].floor.reset();
       },
       invalid("feature floor or staircase destination")},
      {"a door leading to a floor",
       [](StudioMapWire& m) {
         two_floors(m);
         m.features[0].kind = FeatureKind::door;
         // Floor 1 exists, so the refusal comes from the kind: a door may not lead to another
         // floor.
         m.features[0].target_floor = 1;
       },
       invalid("feature floor or staircase destination")},
      {"stairs leading to their own floor",
       [](StudioMapWire& m) {
         two_floors(m);
         m.features[0].kind = FeatureKind::stairs;
         m.features[0].target_floor = 0;
       },
       invalid("feature floor or staircase destination")},
      {"stairs linked without a destination",
       [](StudioMapWire& m) {
         two_floors(m);
         m.features[0].kind = FeatureKind::stairs;
         m.features[0].stair_link_id = "s";
       },
       invalid("staircase link identity")},
      {"a landmark with a staircase link",
       [](StudioMapWire& m) {
         two_floors(m);
         // The destination already breaks the rule for a landmark, so the link set below is never
         // the reason given.
         m.features[0].target_floor = 1;
         m.features[0].stair_link_id = "s";
       },
       invalid("feature floor or staircase destination")},
      {"two features of one id", [](StudioMapWire& m) { m.features.push_back(point_feature("f1")); },
       invalid("feature identities")},
      {"ids differing in case", [](StudioMapWire& m) { m.features.push_back(point_feature("F1")); }, ""},
      {"a blank id", [](StudioMapWire& m) { m.features[0].id = "\t"; }, invalid("feature identities")},
      {"a name of 512 characters", [](StudioMapWire& m) { m.features[0].name = std::string(512, 'n'); }, ""},
      {"a name of 513 characters", [](StudioMapWire& m) { m.features[0].name = std::string(513, 'n'); },
       invalid("feature names or references")},
      {"a description of 16000 characters",
       [](StudioMapWire& m) { m.features[0].description = std::string(16000, 'd'); }, ""},
      {"a description of 16001 characters",
       [](StudioMapWire& m) { m.features[0].description = std::string(16001, 'd'); },
       invalid("feature names or references")},
      {"a blank entry reference", [](StudioMapWire& m) { m.features[0].entity_id = ""; },
       invalid("feature names or references")},
      {"size 0", [](StudioMapWire& m) { m.features[0].size = 0; }, invalid("feature size")},
      {"a subnormal size", [](StudioMapWire& m) { m.features[0].size = 1e-310; }, invalid("feature size")},
      {"size of the larger side", [](StudioMapWire& m) { m.features[0].size = 1200; }, ""},
      {"size past the larger side", [](StudioMapWire& m) { m.features[0].size = 1200.5; },
       invalid("feature size")},
      {"an item in a room",
       [](StudioMapWire& m) {
         // The item and its point are acceptable on a landmark, as the row for a custom item
         // without metadata shows, so the room is at fault despite the message speaking of
         // geometry.
         m.features[0].kind = FeatureKind::room;
         m.features[0].item_kind = MapItemKind::bed;
       },
       invalid("room item geometry")},
      {"an item on a landmark line",
       [](StudioMapWire& m) {
         m.features[0].item_kind = MapItemKind::bed;
         m.features[0].geometry = GeometryLine{{{1, 1}, {2, 2}}};
       },
       invalid("room item geometry")},
      {"a bed with custom metadata",
       [](StudioMapWire& m) {
         m.features[0].item_kind = MapItemKind::bed;
         // Empty metadata is still metadata: its presence beside a bed is refused, whatever it
         // holds.
         m.features[0].custom_item = MapCustomItem{};
       },
       invalid("custom item metadata")},
      {"custom metadata without an item",
       [](StudioMapWire& m) { m.features[0].custom_item = MapCustomItem{}; },
       invalid("custom item metadata")},
      {"a custom item without metadata",
       [](StudioMapWire& m) { m.features[0].item_kind = MapItemKind::custom; }, ""},
      {"a rotation of -1", [](StudioMapWire& m) { m.features[0].rotation = -1; },
       invalid("feature rotation")},
      {"a label turned -1", [](StudioMapWire& m) { m.features[0].label = label(0, 0, -1); }, ""},
      {"a label turned -361", [](StudioMapWire& m) { m.features[0].label = label(0, 0, -361); },
       invalid("label geometry")},
      {"a label at the right edge", [](StudioMapWire& m) { m.features[0].label = label(1200, 800); }, ""},
      {"a label below the map", [](StudioMapWire& m) { m.features[0].label = label(1, 800.5); },
       invalid("label geometry")},
      {"a point just below the map",
       [](StudioMapWire& m) {
         // One ten-thousandth past the height of 800 is refused, so the edge has no tolerance at
         // that scale.
         m.features[0].geometry = GeometryPoint{{10, 800.0001}};
       },
       invalid("feature geometry")},
      {"a polygon of two points",
       [](StudioMapWire& m) {
         m.features[0].geometry = GeometryPolygon{{{1, 1}, {2, 2}}};
       },
       invalid("feature geometry")},
      {"a line of one point",
       [](StudioMapWire& m) {
         m.features[0].geometry = GeometryLine{{{1, 1}}};
       },
       invalid("feature geometry")},
      {"three stairs on one link",
       [](StudioMapWire& m) {
         two_floors(m);
         // The first stair is matched by either of the other two, but a link must join exactly two
         // stairs.
         m.features = {stairs("a", 0, 1, "s"), stairs("b", 1, 0, "s"), stairs("c", 1, 0, "s")};
       },
       invalid("reciprocal staircase link")},
      {"a single linked stair",
       [](StudioMapWire& m) {
         two_floors(m);
         m.features = {stairs("a", 0, 1, "s")};
       },
       invalid("reciprocal staircase link")},
      {"a pair that does not meet",
       [](StudioMapWire& m) {
         // Three floors are named so that the destination 2 exists. The stairs go 0 to 1 and 1 to
         // 2; the second does not return to 0, and that alone breaks the link.
         m.floors = std::vector<std::string>{"G", "U", "T"};
         m.floor_details.reset();
         m.features = {stairs("a", 0, 1, "s"), stairs("b", 1, 2, "s")};
       },
       invalid("reciprocal staircase link")},
      {"a reciprocal pair",
       [](StudioMapWire& m) {
         two_floors(m);
         m.features = {stairs("a", 0, 1, "s"), stairs("b", 1, 0, "s")};
       },
       ""},
  });
}

TEST(StudioMapCheck, TenThousandFeaturesPassAndOneMoreIsRefused) {
  StudioMapWire m = sound_map();
  // Without this the first feature would make the count 10001 in the round that has to pass.
  m.features.clear();
  for (int i = 0; i < 10000; ++i) m.features.push_back(point_feature("f" + std::to_string(i)));
  EXPECT_EQ(check(m), "");
  // A new id keeps the identities unique, so the count is the only rule broken.
  m.features.push_back(point_feature("f10000"));
  EXPECT_EQ(check(m), invalid("feature count"));
}

TEST(StudioMapCheck, TwoHundredThousandPointsPassAndOneMoreIsRefused) {
  StudioMapWire m = sound_map();
  MapFeature line = point_feature("l");
  line.kind = FeatureKind::road;
  // The 199999 points here and the one of feature "p" make 200000, which passes. The next feature
  // brings 200001, so points are summed over the whole map and a point feature counts as one.
  line.geometry = GeometryLine{std::vector<MapPair>(199999, MapPair{5, 5})};
  m.features = {line, point_feature("p")};
  EXPECT_EQ(check(m), "");
  m.features.push_back(point_feature("q"));
  EXPECT_EQ(check(m), invalid("feature geometry"));
}

// The kept studio map is the wire record moved over unchanged, once the check passed.
TEST(StudioMapCheck, AcceptingMovesEveryFieldOverUnchanged) {
  StudioMapWire wire = sound_map();
  two_floors(wire);
  // Set so that the comparison covers more than default values.
  wire.show_grid = false;
  wire.story = story_of_version(1);
  // Taken before the call, so the comparison does not depend on what the call leaves in the wire
  // record.
  const StudioMapWire copy = wire;
  auto kept = accept_studio_map(wire);
  ASSERT_TRUE(kept.ok()) << kept.error();
  // The kept map is viewed as a wire record so that both sides are compared as the same type.
  EXPECT_TRUE(static_cast<const StudioMapWire&>(kept.value()) == copy);
  // The version is the first rule checked, so this message does not depend on the state of the
  // other fields.
  wire.version = 2;
  EXPECT_EQ(accept_studio_map(wire).error(), std::string(kUnsupportedMapStudioVersion));
}

}  // namespace
}  // namespace sorvel::model
