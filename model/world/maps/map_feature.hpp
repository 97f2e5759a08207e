// One feature of a studio map (land, water, a road, a building, a room, ...) with its label,
// its custom item and its shape. Field order is the positional order and the written key order;
// the tables live in map_feature.cpp. A feature that reads is only well-formed: lengths,
// coordinate ranges, floors and identities are the studio document check's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/map_story.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// Where a feature's label stands. Unknown keys refused; unset keys are left out when written.
struct FeatureLabel {
  double x = 0.0;
  double y = 0.0;
  std::optional<double> rotation;
  std::optional<bool> hidden;
  std::optional<bool> manual;
  bool operator==(const FeatureLabel&) const = default;
};
SORVEL_JSON_RECORD(FeatureLabel);

// A feature's shape, tagged by `type` ("polygon", "line", "point"). A point is an array of two
// numbers, x then y; each variant has its one key and refuses any other.
struct GeometryPolygon {
  std::vector<MapPair> points;
  bool operator==(const GeometryPolygon&) const = default;
};
SORVEL_JSON_RECORD(GeometryPolygon);
struct GeometryLine {
  std::vector<MapPair> points;
  bool operator==(const GeometryLine&) const = default;
};
SORVEL_JSON_RECORD(GeometryLine);
struct GeometryPoint {
  MapPair point{};
  bool operator==(const GeometryPoint&) const = default;
};
SORVEL_JSON_RECORD(GeometryPoint);
struct Geometry : std::variant<GeometryPolygon, GeometryLine, GeometryPoint> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Geometry);

// The field of a key of a shape's body (the key `type`, which chooses the shape, is not one of its
// fields): `points` of a polygon or a line and `point` of a point are 0; any other key is refused
// with the readers' unknown-field error, which expects that one key. The forms taking bytes answer
// a key as buffered content holds it; a refused one is shown with each invalid UTF-8 sequence
// replaced by U+FFFD.
Result<std::size_t> geometry_points_field_from_key(std::string_view key);
Result<std::size_t> geometry_points_field_from_key(std::span<const std::uint8_t> key);
Result<std::size_t> geometry_point_field_from_key(std::string_view key);
Result<std::size_t> geometry_point_field_from_key(std::span<const std::uint8_t> key);
// The variant number of a geometry's `type` read from a parsed value, which it takes over:
// "polygon" 0, "line" 1, "point" 2.
Result<std::size_t> geometry_type_from_value(json::Value&& tag);

// What a feature whose item kind is "custom" shows. Read as custom-item metadata: anything but
// an object is refused with "Custom item metadata must be an object", and the object has the one
// key `symbol`.
struct MapCustomItem {
  MapCustomItemSymbol symbol = MapCustomItemSymbol::crystal;
  bool operator==(const MapCustomItem&) const = default;
};
SORVEL_JSON_CUSTOM(MapCustomItem);

// Unknown keys refused. `id`, `kind` and `geometry` are required and always written; every other
// key may be absent or null (not set), and is written only when set (a set false or 0 is
// written).
struct MapFeature {
  std::string id;
  FeatureKind kind = FeatureKind::land;
  std::optional<MapPlaceKind> place_kind;
  std::optional<MapBuildingKind> building_kind;
  std::optional<MapItemKind> item_kind;
  std::optional<MapCustomItem> custom_item;
  Geometry geometry;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<FeatureLabel> label;
  std::optional<std::uint32_t> variant;
  std::optional<double> size;
  std::optional<double> rotation;
  std::optional<bool> locked;
  std::optional<bool> name_locked;
  std::optional<std::string> entity_id;
  std::optional<std::string> child_map_id;
  std::optional<std::uint8_t> floor;
  std::optional<std::uint8_t> target_floor;
  std::optional<std::string> stair_link_id;
  bool operator==(const MapFeature&) const = default;
};
SORVEL_JSON_RECORD(MapFeature);

// The field of a key, byte for byte (a feature's 20 keys, a custom style's 8, a palette's 9, each
// counted from 0 in declared order), or the readers' unknown-field error listing the keys. Every
// reader of the three records finds its keys through them.
Result<std::size_t> map_feature_field_from_key(std::string_view key);
Result<std::size_t> map_custom_style_field_from_key(std::string_view key);
Result<std::size_t> map_palette_field_from_key(std::string_view key);

// A feature's `itemKind` from JSON text: the word, and the field that may be null.
Result<MapItemKind> read_map_item_kind(json::TextPosition& at);
Result<std::optional<MapItemKind>> read_optional_item_kind(json::TextPosition& at);

}  // namespace sorvel::model
