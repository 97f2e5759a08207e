// The World maps of the reader: a "map" block draws one atlas map as inline SVG over its
// picture, with its layers, regions, routes and pins, numbered markers and the list of features.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

struct ReaderMapGeometry {
  const model::WorldMap* map = nullptr;
  std::vector<const model::MapLayer*> layers;  // drawn layers
  std::vector<const model::MapPin*> pins;
  std::vector<const model::MapRegion*> regions;
  std::vector<const model::MapRoute*> routes;
};

// The map's drawn layers and kept items, or none when its geometry fails the reader's limits.
std::optional<ReaderMapGeometry> validate_reader_map(const model::WorldMap& map,
                                                     const std::optional<std::uint32_t>& horizon);

std::string render_reader_map_block(ReaderRenderContext& context, const model::WikiPageBlock& block);

}  // namespace sorvel::exporting::world_reader
