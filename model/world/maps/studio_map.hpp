// The generated studio map a drawn map may hold under `studio`: its size, generation settings,
// features on named floors, custom style, parent map and story layer. It is read as
// `StudioMapWire` and kept as `StudioMap` only once `validate_map_studio` has found it sound, on
// every road a World is read by; a refused studio map refuses the drawn map and the World that
// hold it. Field order is the positional order and the written key order; every record here
// refuses keys it does not know. The tables live in studio_map.cpp, the check in
// studio_map_checks.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

inline constexpr std::string_view kUnsupportedMapStudioVersion =
    "Unsupported map studio version; open it with a compatible Sorvel.";
inline constexpr std::uint32_t MAP_STUDIO_VERSION = 1;
inline constexpr std::uint32_t MAP_STUDIO_GENERATOR_VERSION = 1;

// The link of a studio map to the feature of the map it is the inside of.
struct MapParent {
  std::string map_id;
  std::string feature_id;
  bool operator==(const MapParent&) const = default;
};
SORVEL_JSON_RECORD(MapParent);

// The settings the map generator was given. `levels` and `buildingKind` may be absent or null.
struct MapRecipe {
  std::string seed;
  RecipeSize size = RecipeSize::small;
  RecipeWater water = RecipeWater::coast;
  double density = 0.0;
  std::optional<std::uint8_t> levels;
  std::optional<MapBuildingKind> building_kind;
  bool operator==(const MapRecipe&) const = default;
};
SORVEL_JSON_RECORD(MapRecipe);

// The elevation and kind of one named floor. Read only from an object: anything else is refused
// with "Floor details must be an object"; both keys required.
struct MapFloorDetail {
  std::int8_t elevation = 0;
  MapFloorKind kind = MapFloorKind::ground;
  bool operator==(const MapFloorDetail&) const = default;
};
SORVEL_JSON_CUSTOM(MapFloorDetail);
Result<MapFloorDetail> deserialize_map_floor_detail_value(const json::Value& detail);

// The studio map as read. `version`, `generatorVersion`, `kind`, `theme`, `width`, `height`,
// `recipe` and `features` are required; every other key may be absent or null (none) and is
// written only when set (a set false and an empty list are written). The story is read through
// its shape check, its records and its content check, so a story that fails them refuses the
// whole studio map.
struct StudioMapWire {
  std::uint32_t version = MAP_STUDIO_VERSION;
  std::uint32_t generator_version = MAP_STUDIO_GENERATOR_VERSION;
  MapKind kind = MapKind::realm;
  MapTheme theme = MapTheme::vellum;
  std::optional<MapCustomStyle> custom_style;
  double width = 0.0;
  double height = 0.0;
  MapRecipe recipe;
  std::vector<MapFeature> features;
  std::optional<MapParent> parent;
  std::optional<bool> show_grid;
  std::optional<bool> show_labels;
  std::optional<std::vector<std::string>> floors;
  std::optional<std::vector<MapFloorDetail>> floor_details;
  std::optional<std::uint8_t> active_floor;
  std::optional<MapStory> story;
  bool operator==(const StudioMapWire&) const = default;
};
SORVEL_JSON_RECORD(StudioMapWire);

// The studio map as kept and written: the same sixteen fields, read only through
// `validate_map_studio` (its message ends the read). Made from a checked wire record by
// `accept_studio_map`, which moves every field over unchanged.
struct StudioMap : StudioMapWire {
  bool operator==(const StudioMap&) const = default;
};
SORVEL_JSON_RECORD(StudioMap);

// The number of a studio map key's field: version 0, generatorVersion 1, kind 2, … story 15; any
// other key is refused with the readers' unknown-field error listing the sixteen keys. The wire
// record and the kept one both find their keys through it.
Result<std::size_t> studio_map_field_from_key(std::string_view key);
// The number of a recipe key's field: seed 0, size 1, water 2, density 3, levels 4, buildingKind
// 5; any other key is refused with the readers' unknown-field error listing the six keys. Every
// reader of a recipe finds its keys through it.
Result<std::size_t> map_recipe_field_from_key(std::string_view key);

// The studio map check: the first failing rule's message, or success. Changes nothing.
Result<void> validate_map_studio(const StudioMapWire& map);
// The wire record as the kept studio map, once the check has passed; else the check's message.
Result<StudioMap> accept_studio_map(StudioMapWire wire);

// A text with a character that is not Unicode white space, of at most 256 characters.
bool is_valid_studio_identity(std::string_view text);
// At most `limit` characters (Unicode scalar values).
bool fits_char_limit(std::string_view text, std::size_t limit);
bool map_parent_is_invalid(const MapParent& parent);

}  // namespace sorvel::model
