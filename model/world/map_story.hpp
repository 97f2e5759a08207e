// The records of a studio map's story layer that its lists hold: placement constraints, scale
// anchors and plates with their view. Field order is the positional order and the written key
// order; the tables live in map.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "model/world/knowledge_basis.hpp"

namespace sorvel::model {

// Hyphenated words take underscores here; the stored words are in map.cpp.
enum class MapConstraintKind : std::uint8_t { north_of, near, far, visible_from, reachable };
SORVEL_JSON_ENUM(MapConstraintKind);
enum class MapAnchorKind : std::uint8_t { entrance, landmark };
SORVEL_JSON_ENUM(MapAnchorKind);

// Two coordinates, in the order the map that draws them gives them.
using MapPair = std::array<double, 2>;

// Whose view a story plate shows.
enum class MapPerspective : std::uint8_t { author, reader, character };
SORVEL_JSON_ENUM(MapPerspective);

// The view of a story plate: a perspective, the character of a "character" view, the point of
// the story shown and the floor. Only `perspective` is required; the array form may end after
// any field. Unknown keys refused; bounds are the story validation's.
struct MapStoryView {
  MapPerspective perspective = MapPerspective::author;
  std::optional<std::string> character_id;
  std::optional<KnowledgeBasis> at;
  std::optional<std::uint8_t> floor;
  bool operator==(const MapStoryView&) const = default;
};
SORVEL_JSON_RECORD(MapStoryView);

// A placement constraint between two features of a story map. Unknown keys refused.
struct MapConstraint {
  std::string id;
  MapConstraintKind kind = MapConstraintKind::north_of;
  std::string feature_id;
  std::string target_id;
  std::optional<double> distance;
  bool operator==(const MapConstraint&) const = default;
};
SORVEL_JSON_RECORD(MapConstraint);

// A feature of this map at a point, tied to a feature of another map at a point of that map.
// Unknown keys refused; every key required.
struct MapScaleAnchor {
  std::string id;
  std::string feature_id;
  std::string target_map_id;
  std::string target_feature_id;
  MapAnchorKind kind = MapAnchorKind::entrance;
  MapPair point{};
  MapPair target_point{};
  bool operator==(const MapScaleAnchor&) const = default;
};
SORVEL_JSON_RECORD(MapScaleAnchor);

// A named plate of a story map. Unknown keys refused.
struct MapStoryPlate {
  std::string id;
  std::string name;
  MapStoryView view;
  std::optional<bool> monochrome;
  bool operator==(const MapStoryPlate&) const = default;
};
SORVEL_JSON_RECORD(MapStoryPlate);

}  // namespace sorvel::model
