// The terrain of a drawn map (`terrainV2`): a height field with a biome for every cell, custom
// biomes, a geographic placement and up to six history snapshots, kept as the JSON value it is.
// Every check answers accepted or the one World-building message, so the order of the checks
// never shows. Base64 payloads are judged by their characters and length; only the preview's
// first bytes are decoded.
#pragma once

#include <cstddef>
#include <optional>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/maps/terrain.hpp"

namespace sorvel::domain {

// "#" and six hexadecimal digits, in either case.
bool is_hex_colour(const json::Value& value);

// A decoration of a custom biome: one of the eight plant kinds, a density from 0 to 1, a size from
// 0.2 to 3 and a colour.
bool check_biome_decoration(const json::Value& value);

// The terrain data's `customBiomes`: absent (none), or at most 16 biomes, each with a name, a
// PNG or JPEG picture of at most 12 MiB, a 9,216-character tile, a colour and two decorations.
// The count of custom biomes when acceptable.
std::optional<std::size_t> check_custom_biomes(const json::Value& data);

// Terrain data (`TerrainV2.data`), or with `snapshot` the `state` of one of its snapshots.
Result<void> check_terrain_data(const json::Value& value, bool snapshot);

// The whole terrain record: version 1, its data within the size limits and acceptable, and a
// preview (when there is one) that is a PNG data address of 22 bytes to 2 MiB.
Result<void> check_terrain_record(const model::TerrainV2& terrain);

}  // namespace sorvel::domain
