// The numbered marker labels of a World map in the reader: each label finds a free spot near
// its feature without covering one placed before, stays inside the picture, and draws a thin
// leader back to its point when it had to move.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::exporting::world_reader {

struct LabelBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct MapLabelGrid {
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<LabelBox>> cells;  // (column, row)
  double cell = 72;
  bool crowded = false;
};

bool label_box_collides(const MapLabelGrid& grid, const LabelBox& box);

// The SVG text of marker `n` at (x, y) on a picture of `width` by `height` pixels; the chosen
// box joins the grid.
std::string place_map_marker_label(MapLabelGrid& grid, std::uint64_t n, double x, double y, double width,
                                   double height, double opacity);

}  // namespace sorvel::exporting::world_reader
