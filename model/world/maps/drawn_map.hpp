// The drawn maps of a World (`drawnMaps`): documents of the map creator with their marks
// (strokes, stamps, labels), the creator's settings, a terrain layer, a flattened picture and,
// optionally, a generated studio map (studio_map.hpp). Field order is the positional order and
// the written key order. Unknown keys are skipped; the tables live in drawn_map.cpp. `MapLabel`,
// `MapCreatorLayer` and `MapCreatorStrokeStyle` are in model/world/maps/map.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/maps/terrain.hpp"

namespace sorvel::model {

inline constexpr std::string_view kUnsupportedMapCreatorVersion =
    "Unsupported map creator version; open it with a compatible Sorvel.";
inline constexpr std::uint32_t MAP_CREATOR_VERSION = 1;

// A freehand line; each point is x then y. `width` is written only when not 0, `closed` only
// when true.
struct MapStroke {
  std::string id;
  std::string kind;
  std::vector<std::array<double, 2>> points;
  double width = 0.0;
  bool closed = false;
  bool operator==(const MapStroke&) const = default;
};
SORVEL_JSON_RECORD(MapStroke);

// A placed symbol; `scale` is written only when not 1, `rotation` and `variant` when not 0.
struct MapStamp {
  std::string id;
  std::string style;
  double x = 0.0;
  double y = 0.0;
  double scale = 1.0;
  double rotation = 0.0;
  std::uint32_t variant = 0;
  bool operator==(const MapStamp&) const = default;
};
SORVEL_JSON_RECORD(MapStamp);

// A label style of the map creator: every field optional and written only when set.
struct MapCreatorLabelStyle {
  std::optional<std::string> role;
  std::optional<double> rotation;
  std::optional<bool> halo;
  bool operator==(const MapCreatorLabelStyle&) const = default;
};
SORVEL_JSON_RECORD(MapCreatorLabelStyle);

// The map creator's settings: all six keys required and always written, the three maps in byte
// order of their keys (a key repeated in the text keeps its later value). Only version 1 is
// read: any other is refused as soon as it is read, before any key after it.
struct MapCreatorSettings {
  std::uint32_t version = MAP_CREATOR_VERSION;
  std::string palette;
  std::vector<MapCreatorLayer> layers;
  std::map<std::string, std::string> object_layers;
  MapStrokeStyles stroke_styles;
  std::map<std::string, MapCreatorLabelStyle> label_styles;
  bool operator==(const MapCreatorSettings&) const = default;
};
SORVEL_JSON_RECORD(MapCreatorSettings);

// The flattened picture of a whole drawn map; all four keys required.
struct Flattened {
  std::string image;
  std::string fingerprint;
  std::uint32_t width_px = 0;
  std::uint32_t height_px = 0;
  bool operator==(const Flattened&) const = default;
};
SORVEL_JSON_RECORD(Flattened);

// A drawn map. `id`, `name`, `widthIn` and `heightIn` are required and always written; the
// optional parts are written only when present, the lists only when not empty. A studio map is
// kept only once its check has passed. Reading puts no bound on the identifier, the name or the
// print size (the World's drawn-map check does).
struct StampDocument {
  std::optional<TerrainV2> terrain_v2;
  std::optional<StudioMap> studio;
  std::optional<MapCreatorSettings> creator;
  std::string id;
  std::string name;
  double width_in = 0.0;
  double height_in = 0.0;
  std::optional<std::string> paper;
  std::optional<std::string> border;
  std::vector<MapStroke> strokes;
  std::vector<MapStamp> stamps;
  std::vector<MapLabel> labels;
  std::optional<Flattened> flattened;
  bool operator==(const StampDocument&) const = default;
};
SORVEL_JSON_RECORD(StampDocument);

// A stamp document's `flattened` from JSON text: the picture record, and the field that may be
// null.
Result<Flattened> read_flattened_image(json::TextPosition& at);
Result<std::optional<Flattened>> read_optional_flattened(json::TextPosition& at);

}  // namespace sorvel::model
