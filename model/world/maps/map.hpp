// Map records of a World: the labels of a drawn map, the routes of an atlas map with their
// points, the map creator's stroke styles and a feature's custom-item metadata. The records of a
// studio map's story are in map_story.hpp. Field order is the positional order and the written
// key order; the tables of both headers live in map.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// A text label on a drawn map; unknown keys skipped.
struct MapLabel {
  std::string id;
  std::string text;
  double x = 0.0;
  double y = 0.0;
  double size = 0.0;
  double curve = 0.0;
  std::optional<std::string> font;
  bool operator==(const MapLabel&) const = default;
};
SORVEL_JSON_RECORD(MapLabel);

// A point of an atlas map.
struct MapPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const MapPoint&) const = default;
};
SORVEL_JSON_RECORD(MapPoint);

// The distance scale of an atlas map; `unit` may be left out (empty), not given as null.
struct MapScaleCalibration {
  MapPoint start;
  MapPoint end;
  double distance = 0.0;
  std::string unit;
  bool operator==(const MapScaleCalibration&) const = default;
};
SORVEL_JSON_RECORD(MapScaleCalibration);

// A layer of the map creator's styles; every key required.
struct MapCreatorLayer {
  std::string id;
  std::string name;
  bool visible = true;
  bool locked = false;
  bool operator==(const MapCreatorLayer&) const = default;
};
SORVEL_JSON_RECORD(MapCreatorLayer);

// A route on an atlas map; only `id` is required and unknown keys are skipped. `lineStyle` and
// `mode` are free text here.
struct MapRoute {
  std::optional<std::uint32_t> first_visible_in;
  std::string id;
  std::string name;
  std::vector<MapPoint> points;
  std::string color;
  std::string line_style;
  std::optional<double> width;
  std::optional<std::string> entity;
  std::optional<std::string> layer;
  std::optional<std::string> departs_event_id;
  std::optional<std::string> arrives_event_id;
  std::optional<std::string> mode;
  std::optional<double> terrain;
  bool operator==(const MapRoute&) const = default;
};
SORVEL_JSON_RECORD(MapRoute);
// The number of a route key's field: firstVisibleIn 0, id 1, name 2, … mode 11, terrain 12; any
// other key is other key (13) and is skipped with its value.
std::size_t field_visitor_id_b(std::string_view key);

// A stroke style of the map creator. Every field optional (absent or null: none) and written
// only when set, so a style with nothing set is `{}`; an array may stop after any field.
// Unknown keys skipped.
struct MapCreatorStrokeStyle {
  std::optional<bool> fill;
  std::optional<std::string> color;
  std::optional<double> smoothing;
  std::optional<bool> taper;
  bool operator==(const MapCreatorStrokeStyle&) const = default;
};
SORVEL_JSON_RECORD(MapCreatorStrokeStyle);

// The map creator's `strokeStyles`: style name (any text) to style, in byte order of the names.
using MapStrokeStyles = std::map<std::string, MapCreatorStrokeStyle>;

// The metadata of a custom map item ("struct Wire"): its symbol alone. Unknown keys refused.
struct Wire {
  MapCustomItemSymbol symbol = MapCustomItemSymbol::crystal;
  bool operator==(const Wire&) const = default;
};
SORVEL_JSON_RECORD(Wire);

// A map feature's `customItem` metadata: anything but an object is refused with "Custom item
// metadata must be an object"; the object is read as a `Wire` and its symbol kept.
Result<MapCustomItemSymbol> read_custom_item_metadata(const json::Value& metadata);

}  // namespace sorvel::model
