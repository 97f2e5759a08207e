// The terrain layer of a drawn map (`terrainV2`): an envelope of its version (1), the terrain
// data kept as the JSON value it is, and an optional preview picture. It is read under the
// World-building limits and then by the terrain checks of the World-building domain (the size
// walk of the data, the height field and its biomes, and a preview that is a PNG data address);
// every refusal of the envelope, the data or the preview is the one World-building message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model {

struct TerrainV2 {
  std::uint32_t version = 1;
  json::Value data;
  std::optional<std::string> preview;
  bool operator==(const TerrainV2&) const = default;
};
SORVEL_JSON_CUSTOM(TerrainV2);

// The reading of a `terrainV2` value (never null: the drawn-map readers take null as absent):
// the World-building guard, then an object of only `version` (the whole number 1), `data` and
// `preview` (a text when there), then the terrain checks.
Result<TerrainV2> check_preview_data(const json::Value& value);

// The writers: compact or pretty text appended to `out` (version, data, then the preview when
// there is one), and the JSON value form.
void write_terrain_v2(const TerrainV2& terrain, std::string& out, bool pretty);
json::Value terrain_v2_to_value(const TerrainV2& terrain);

}  // namespace sorvel::model
