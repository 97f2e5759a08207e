// The records of a studio map's story layer that its lists hold: feature stories, scenes with
// actors and timed beats, placement constraints, scale anchors and plates with their view. Field
// order is the positional order and the written key order; the tables live in map.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/world/knowledge/knowledge_basis.hpp"

namespace sorvel::model {

// Hyphenated words take underscores here; the stored words are in map.cpp.
enum class MapConstraintKind : std::uint8_t { north_of, near, far, visible_from, reachable };
SORVEL_JSON_ENUM(MapConstraintKind);
enum class MapAnchorKind : std::uint8_t { entrance, landmark };
SORVEL_JSON_ENUM(MapAnchorKind);

// Two coordinates, in the order the map that draws them gives them. Read from a parsed value, a
// pair of more than two numbers expects "fewer elements in array", as the points of the story and
// of drawn-map strokes are read.
using MapPair = std::array<double, 2>;
inline constexpr json::TypeOps kMapPairOps = [] {
  json::TypeOps t = json::type_ops_v<MapPair>;
  t.too_long_expects_fewer = true;
  return t;
}();
inline constexpr json::TypeOps kMapPairsOps = json::holder_ops<std::vector<MapPair>>(&kMapPairOps);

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

// The look of a feature in one story state; each key left out when absent.
struct MapAppearance {
  std::optional<std::string> name;
  std::optional<bool> visible;
  std::optional<bool> blocked;
  bool operator==(const MapAppearance&) const = default;
};
SORVEL_JSON_RECORD(MapAppearance);

struct MapFeatureState {
  std::string id;
  KnowledgeBasis basis;
  MapAppearance appearance;
  std::string note;
  bool operator==(const MapFeatureState&) const = default;
};
SORVEL_JSON_RECORD(MapFeatureState);

// The story behaviour of one map feature. A `private_` of false is kept; only absence drops it.
struct MapFeatureStory {
  std::string feature_id;
  std::optional<std::string> proposition_id;
  std::optional<bool> private_;
  std::optional<MapAppearance> when_true;
  std::optional<MapAppearance> when_false;
  std::optional<std::vector<MapFeatureState>> states;
  bool operator==(const MapFeatureStory&) const = default;
};
SORVEL_JSON_RECORD(MapFeatureStory);

// Where one actor stands at one beat. Every key required, unknown keys refused; whether the actor,
// the place and the floor are allowed is the story validation's to judge.
struct MapActorPosition {
  std::string actor_id;
  MapPair point{};
  std::uint8_t floor = 0;
  bool operator==(const MapActorPosition&) const = default;
};
SORVEL_JSON_RECORD(MapActorPosition);

struct MapSceneActor {
  std::string id;
  std::string name;
  std::optional<std::string> entity_id;
  bool operator==(const MapSceneActor&) const = default;
};
SORVEL_JSON_RECORD(MapSceneActor);

struct MapSceneBeat {
  std::string id;
  std::string name;
  double seconds = 0;
  std::vector<MapActorPosition> positions;
  std::optional<std::vector<std::string>> closed_door_ids;
  bool operator==(const MapSceneBeat&) const = default;
};
SORVEL_JSON_RECORD(MapSceneBeat);

struct MapScene {
  std::string id;
  std::string name;
  std::optional<std::string> book_id;
  std::optional<std::string> section_id;
  std::vector<MapSceneActor> actors;
  std::vector<MapSceneBeat> beats;
  std::optional<double> metres_per_unit;
  std::optional<double> walking_metres_per_second;
  bool operator==(const MapScene&) const = default;
};
SORVEL_JSON_RECORD(MapScene);

// A placement constraint between two features of a story map; an array may stop before
// `distance`. Unknown keys refused.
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
