// The atlas maps of a World (`maps`): an uploaded picture with its pins, layers, regions, routes
// and distance scale. Every coordinate is a fraction of the picture. Field order is the
// positional order and the written key order; `firstVisibleIn` stands first wherever it is, and
// a key is written only when it holds something (texts and lists not empty, optional values
// present, `width` and `height` not 0, the flags only when true), but `id`, `name` and `image` of
// a map, `id` of the others and the coordinates always. Unknown keys are skipped; the tables live
// in atlas_map.cpp. Routes, points and the scale are in model/world/maps/map.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "model/world/maps/map.hpp"

namespace sorvel::model {

struct MapPin {
  std::optional<std::uint32_t> first_visible_in;
  std::string id;
  double x = 0.0;
  double y = 0.0;
  std::string label;
  std::optional<std::string> entity;
  std::optional<std::string> child_map;
  std::optional<std::string> layer;
  bool operator==(const MapPin&) const = default;
};
SORVEL_JSON_RECORD(MapPin);

// No range is put on `opacity`; the reader export multiplies the opacity of what lies on the
// layer by it.
struct MapLayer {
  std::optional<std::uint32_t> first_visible_in;
  std::string id;
  std::string name;
  std::optional<std::string> image;
  std::optional<double> opacity;
  bool hidden = false;
  bool locked = false;
  bool operator==(const MapLayer&) const = default;
};
SORVEL_JSON_RECORD(MapLayer);

// An area of the map; only `id` is required, and any number of points (none included) is kept.
struct MapRegion {
  std::optional<std::uint32_t> first_visible_in;
  std::string id;
  std::string name;
  std::vector<MapPoint> points;
  std::string color;
  std::optional<double> fill_opacity;
  std::optional<std::string> entity;
  std::optional<std::string> layer;
  bool operator==(const MapRegion&) const = default;
};
SORVEL_JSON_RECORD(MapRegion);

struct WorldMap {
  std::optional<std::uint32_t> first_visible_in;
  std::string id;
  std::string name;
  std::string image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<MapPin> pins;
  std::vector<MapLayer> layers;
  std::vector<MapRegion> regions;
  std::vector<MapRoute> routes;
  std::optional<MapScaleCalibration> scale_calibration;
  bool operator==(const WorldMap&) const = default;
};
SORVEL_JSON_RECORD(WorldMap);

// An atlas map, a pin and a scale read at the text reader's place, as the readers of the records
// holding them read them from `world.json`; and from a text that is only the one. Keyed or
// positional; errors carry their place.
Result<WorldMap> read_world_map_text(json::TextPosition& at);
Result<MapPin> read_map_pin_text(json::TextPosition& at);
Result<MapScaleCalibration> read_map_scale_calibration_text(json::TextPosition& at);
Result<WorldMap> read_world_map_text(std::string_view text);
Result<MapPin> read_map_pin_text(std::string_view text);
Result<MapScaleCalibration> read_map_scale_calibration_text(std::string_view text);

}  // namespace sorvel::model
