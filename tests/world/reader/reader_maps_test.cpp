// The reader's checks of a World map before it is drawn: blank and repeated ids (Unicode white
// space counts as blank), the limits of layers, items and points, and the colour, width and line
// style rules of regions and routes.
#include "src/export/world_reader/maps/reader_maps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "src/export/world_reader/reader_driver.hpp"
#include "tests/world/reader/reader_fixture.hpp"

namespace sorvel::exporting::world_reader {
namespace {

// These three are written as UTF-8 bytes, two for this one and three for each of the others. A
// trim that knows just ASCII white space would take them for visible text.
const std::string kNoBreakSpace = "\xC2\xA0";
const std::string kIdeographicSpace = "\xE3\x80\x80";
const std::string kEmSpace = "\xE2\x80\x83";

std::vector<model::MapPoint> points(std::size_t count) {
  std::vector<model::MapPoint> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back({0.5, double(i % 100) / 100});
  return out;
}

// The rich fixture's map (one pin, a region of three points, a dashed route of three) with a
// visible layer "l1" that nothing lies on.
model::WorldMap base_map() {
  test_support::ReaderWorldFolder folder;
  test_support::fill_rich_world(folder);
  // Copied out, because the folder and its World end with this function.
  model::WorldMap map = folder.world.maps.at(0);
  model::MapLayer layer;
  layer.id = "l1";
  layer.name = "Roads";
  map.layers = {layer};
  return map;
}

// Each row makes its change to a fresh copy of the base map and states whether the check accepts
// it. A row's refusal counts for something because the unchanged map in the first row passes.
TEST(ReaderMapChecks, RefusalsLimitsAndColoursOfTheGeometry) {
  using Change = std::function<void(model::WorldMap&)>;
  struct Row {
    const char* name;
    Change change;
    // Whether the map as a whole is accepted. It does not say that the changed item is drawn: a
    // blank pin on a hidden layer is true here, since the pin is passed over.
    bool drawn;
  };
  // NaN compares false with every number, so a test such as "below 0 or above 1" would let it
  // through; the rows using it ask for its refusal.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"the map as it is", [](model::WorldMap&) {}, true},
      // Ids: blank after trimming Unicode white space, or repeated.
      {"a pin id of an ideographic space", [&](auto& m) { m.pins[0].id = kIdeographicSpace; }, false},
      {"a region id of a no-break space", [&](auto& m) { m.regions[0].id = kNoBreakSpace; }, false},
      {"a route id of a tab", [](auto& m) { m.routes[0].id = "\t"; }, false},
      {"a visible layer id of an em space", [&](auto& m) { m.layers[0].id = kEmSpace; }, false},
      {"a pin id with a no-break space inside", [&](auto& m) { m.pins[0].id = "p" + kNoBreakSpace + "1"; },
       true},
      {"two pins of one id", [](auto& m) { m.pins.push_back(m.pins[0]); }, false},
      {"two layers of one id", [](auto& m) { m.layers.push_back(m.layers[0]); }, false},
      {"a hidden layer of a blank id", [](auto& m) { m.layers[0].id = " ", m.layers[0].hidden = true; },
       true},
      {"a blank pin id on a hidden layer",
       [](auto& m) { m.layers[0].hidden = true, m.pins[0].layer = "l1", m.pins[0].id = ""; }, true},
      {"a blank pin id on a layer of opacity 0",
       [](auto& m) { m.layers[0].opacity = 0.0, m.pins[0].layer = "l1", m.pins[0].id = ""; }, true},
      // Layer opacity and pin places.
      {"a layer of opacity 1.5", [](auto& m) { m.layers[0].opacity = 1.5; }, false},
      {"a layer of opacity NaN", [&](auto& m) { m.layers[0].opacity = nan; }, false},
      {"a pin at x 1.01", [](auto& m) { m.pins[0].x = 1.01; }, false},
      {"a pin at y -0.01", [](auto& m) { m.pins[0].y = -0.01; }, false},
      {"a pin at the corner (1, 0)", [](auto& m) { m.pins[0].x = 1, m.pins[0].y = 0; }, true},
      // Points of regions and routes.
      {"a region of two points", [](auto& m) { m.regions[0].points.resize(2); }, false},
      {"a route of one point", [](auto& m) { m.routes[0].points.resize(1); }, false},
      {"a route of two points", [](auto& m) { m.routes[0].points.resize(2); }, true},
      {"a region point at NaN", [&](auto& m) { m.regions[0].points[1].x = nan; }, false},
      {"a region of 100,000 points", [](auto& m) { m.regions[0].points = points(100'000); }, true},
      {"a region of 100,001 points", [](auto& m) { m.regions[0].points = points(100'001); }, false},
      // Colours: empty, or "#" and 3, 6 or 8 hexadecimal digits in either case.
      {"a region colour of three digits", [](auto& m) { m.regions[0].color = "#aBc"; }, true},
      {"a region colour of six digits", [](auto& m) { m.regions[0].color = "#12ab9F"; }, true},
      {"a route colour of eight digits", [](auto& m) { m.routes[0].color = "#ABCDEF12"; }, true},
      {"a region colour of five digits", [](auto& m) { m.regions[0].color = "#12345"; }, false},
      {"a route colour by name", [](auto& m) { m.routes[0].color = "red"; }, false},
      {"a route colour without its mark", [](auto& m) { m.routes[0].color = "abcdef"; }, false},
      {"a region colour with a letter past f", [](auto& m) { m.regions[0].color = "#abg"; }, false},
      {"a region fill of 1.2", [](auto& m) { m.regions[0].fill_opacity = 1.2; }, false},
      {"a region fill of 1", [](auto& m) { m.regions[0].fill_opacity = 1.0; }, true},
      // Route width and line style.
      {"a route width of 1000", [](auto& m) { m.routes[0].width = 1000.0; }, true},
      {"a route width of 1001", [](auto& m) { m.routes[0].width = 1001.0; }, false},
      {"a route width of -1", [](auto& m) { m.routes[0].width = -1.0; }, false},
      {"a dotted route", [](auto& m) { m.routes[0].line_style = "dotted"; }, true},
      {"a solid route", [](auto& m) { m.routes[0].line_style = "solid"; }, true},
      {"a wavy route", [](auto& m) { m.routes[0].line_style = "wavy"; }, false},
      {"a Dashed route", [](auto& m) { m.routes[0].line_style = "Dashed"; }, false},
      // Limits of the whole map.
      {"256 drawn layers",
       [](auto& m) {
         // The base map already has "l1", so 2 to 256 adds 255 layers and makes 256.
         for (int i = 2; i <= 256; ++i)
           m.layers.push_back({std::nullopt, "l" + std::to_string(i), "", {}, {}});
       },
       true},
      {"257 drawn layers",
       [](auto& m) {
         // One more than the row before, 257 in all.
         for (int i = 2; i <= 257; ++i)
           m.layers.push_back({std::nullopt, "l" + std::to_string(i), "", {}, {}});
       },
       false},
      {"10,000 items",
       [](auto& m) {
         // Pins, regions and routes count together: 9,997 new pins and the base map's pin, region
         // and route make 10,000.
         for (int i = 2; i <= 9'998; ++i) m.pins.push_back({std::nullopt, "p" + std::to_string(i), 0.5, 0.5, {}, {}, {}, {}});
       },
       true},
      {"10,001 items",
       [](auto& m) {
         // 9,998 new pins and the same three make 10,001.
         for (int i = 2; i <= 9'999; ++i) m.pins.push_back({std::nullopt, "p" + std::to_string(i), 0.5, 0.5, {}, {}, {}, {}});
       },
       false},
      {"200,000 points",
       [](auto& m) {
         // Each list is at its own limit of 100,000 and together they reach the limit of the map.
         m.regions[0].points = points(100'000);
         m.routes[0].points = points(100'000);
       },
       true},
      {"200,001 points",
       [](auto& m) {
         m.regions[0].points = points(100'000);
         // 100,000 + 99,998 + 3 = 200,001. Every list keeps within its own limit, so it is the sum
         // that is refused.
         m.routes[0].points = points(99'998);
         m.regions.push_back(m.regions[0]);
         // The copy needs a new id, or the map would be refused for a repeated id and the row
         // would prove nothing about points.
         m.regions.back().id = "g2";
         m.regions.back().points = points(3);
       },
       false},
      {"points past the limit on a layer of opacity 0",
       [](auto& m) {
         // Over both limits if it counted: the route alone has 100,001 points, and with the
         // regions the map has 200,004. Both long items lie on the undrawn layer, so just the base
         // region's 3 points remain.
         m.layers[0].opacity = 0.0;
         m.regions.push_back({std::nullopt, "g2", "", points(100'000), "", {}, {}, "l1"});
         m.routes[0].points = points(100'001);
         m.routes[0].layer = "l1";
       },
       true},
  };
  for (const Row& row : rows) {
    // Built anew for each row, so changes do not add up.
    model::WorldMap map = base_map();
    row.change(map);
    // EXPECT lets the remaining rows run after a failure, and the row's name says which one
    // failed.
    EXPECT_EQ(validate_reader_map(map, std::nullopt).has_value(), row.drawn) << row.name;
  }
}

TEST(ReaderMapChecks, ItemsHiddenAtTheHorizonOrOnUndrawnLayersAreLeftOut) {
  model::WorldMap map = base_map();
  map.layers.push_back({std::nullopt, "faint", "", {}, 0.0});
  // Sits on the layer of opacity 0, so it is missing with a horizon and without one.
  map.pins.push_back({std::nullopt, "p2", 0.1, 0.1, "Faint", {}, {}, "faint"});
  // The leading 4 is tested against the horizon: at 3 this pin is left out, with no horizon it is
  // kept.
  map.pins.push_back({4, "p3", 0.2, 0.2, "Later", {}, {}, {}});
  // Puts the region on a visible layer, to show that lying on a layer does not by itself leave an
  // item out.
  map.regions[0].layer = "l1";
  // Of three pins one remains: "p2" falls with its layer, "p3" with the horizon.
  auto at_three = validate_reader_map(map, 3u);
  ASSERT_TRUE(at_three);
  EXPECT_EQ(at_three->layers.size(), 1u);  // the layer of opacity 0 is valid but not drawn
  EXPECT_EQ(at_three->pins.size(), 1u);
  EXPECT_EQ(at_three->regions.size(), 1u);
  EXPECT_EQ(at_three->routes.size(), 1u);
  auto everything = validate_reader_map(map, std::nullopt);
  ASSERT_TRUE(everything);
  // "p1" and "p3"; lifting the horizon does not bring back the pin on the undrawn layer.
  EXPECT_EQ(everything->pins.size(), 2u);
}

// A map block whose map id is blank in Unicode's sense shows the unavailable paragraph and blocks
// the reader, with the id as written for its reference.
TEST(ReaderMapChecks, AMapBlockOfABlankIdIsUnavailable) {
  for (const std::string& blank : {std::string(" "), kNoBreakSpace, kIdeographicSpace}) {
    test_support::ReaderWorldFolder folder;
    test_support::fill_rich_world(folder);
    // Map and block get the same blank id, so a plain comparison would find the map. What makes it
    // unavailable is that the id is blank.
    folder.world.maps[0].id = blank;
    folder.world.wiki_pages[0].blocks[1].source_id = blank;
    // Saved after the change, so the file and the World passed along with it agree.
    folder.save();
    Selection selection;
    selection.entry_ids = {"ada", "bren", "cyl", "cove"};
    selection.image_names = {"ada.png", "coast.png"};
    auto p = render_world_reader(folder.world_file, folder.world, std::nullopt, selection,
                                 test_support::reader_labels());
    // Rendering succeeds; the trouble shows in content_ready and in the list of issues, not as an
    // error.
    ASSERT_TRUE(p) << p.error();
    EXPECT_FALSE(p->content_ready);
    // One single issue must have the code, the blank id as its reference and the blocking mark
    // together; other issues may stand beside it.
    bool unavailable = false;
    for (const auto& issue : p->issues)
      unavailable |= issue.code == "mapUnavailable" && issue.reference == blank && issue.blocking;
    // The ids look alike when printed, so the message gives their length: 1, 2 or 3 bytes.
    EXPECT_TRUE(unavailable) << "id of " << blank.size() << " bytes";
    EXPECT_TRUE(p->included_maps.empty());
  }
}

}  // namespace
}  // namespace sorvel::exporting::world_reader
