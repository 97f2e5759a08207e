/*
 * Places numbered labels with a spatial hash: the picture is cut into square cells, and each cell
 * lists the boxes that touch it. A new label tries a fixed series of positions, testing each
 * against the boxes in the cells it covers, and the chosen box is written into those same cells.
 * Earlier calls therefore get the better spots, and one grid must serve one picture width, since
 * the cell size follows from it.
 */
#include "src/export/world_reader/maps/reader_map_labels.hpp"

#include <algorithm>
#include <cmath>

#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"

namespace sorvel::exporting::world_reader {
namespace {

// Clamps before the cast, because converting a double outside the int32 range is undefined. With
// 72 pixel cells, 100 falls in cell 1 and -10 in cell -1.
std::int32_t cell_of(double value, double cell) {
  const double c = std::floor(value / cell);
  if (std::isnan(c)) return 0;
  if (c <= -2147483648.0) return INT32_MIN;
  if (c >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(c);
}

template <class Visit>
void each_cell(const MapLabelGrid& grid, const LabelBox& box, Visit visit) {
  const std::int32_t c0 = cell_of(box.left, grid.cell), c1 = cell_of(box.right, grid.cell);
  const std::int32_t r0 = cell_of(box.top, grid.cell), r1 = cell_of(box.bottom, grid.cell);
  // The 64-bit counters let the loop end even when the last cell is INT32_MAX.
  for (std::int64_t c = c0; c <= c1; ++c)
    for (std::int64_t r = r0; r <= r1; ++r)
      if (visit(std::make_pair(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)))) return;
}

}  // namespace

bool label_box_collides(const MapLabelGrid& grid, const LabelBox& box) {
  bool hit = false;
  each_cell(grid, box, [&](const std::pair<std::int32_t, std::int32_t>& key) {
    auto found = grid.cells.find(key);
    if (found == grid.cells.end()) return false;
    for (const auto& b : found->second) {
      // Strict comparisons let boxes that merely share an edge stand side by side.
      if (box.left < b.right && box.right > b.left && box.top < b.bottom && box.bottom > b.top) {
        hit = true;
        return true;
      }
    }
    return false;
  });
  return hit;
}

std::string place_map_marker_label(MapLabelGrid& grid, std::uint64_t n, double x, double y, double width,
                                   double height, double opacity) {
  const double s = width / 640;
  const double e = 24 * s;
  grid.cell = 3 * e;
  const std::string number = std::to_string(n);
  double hw = static_cast<double>(number.size()) * e * 0.36 + 4 * s;
  if (std::isnan(hw)) hw = width / 2;
  // Keeps the lower clamp bound from passing the upper one, which std::clamp forbids; ymin does
  // the same for the height.
  hw = std::min(hw, width / 2);
  const double base_y = y - 14 * s;
  const double ymin = std::isnan(e) ? height : std::min(e, height);

  std::vector<std::pair<double, double>> offsets{{0, 0}};
  for (int k = 1; k <= 5; ++k) {
    // At width 640 the rings lie 30 to 150 pixels out, nearest first.
    const double r = 1.25 * k * e;
    offsets.insert(offsets.end(), {{r, 0}, {-r, 0}, {0, -r}, {0, r}, {r, -r}, {-r, -r}, {r, r}, {-r, r}});
  }
  auto candidate = [&](std::pair<double, double> offset) {
    const double lx = std::clamp(x + offset.first, hw, width - hw);
    const double ly = std::clamp(base_y + offset.second, ymin, height);
    return std::make_tuple(lx, ly, LabelBox{lx - hw, ly - e, lx + hw, ly + 3 * s});
  };
  std::optional<std::tuple<double, double, LabelBox>> chosen;
  for (const auto& offset : offsets) {
    auto c = candidate(offset);
    if (!label_box_collides(grid, std::get<2>(c))) {
      chosen = c;
      break;
    }
  }
  if (!chosen) {
    // With all 41 positions taken, the label overlaps at its first one and the flag stays set for
    // the caller.
    grid.crowded = true;
    chosen = candidate(offsets.front());
  }
  const auto [lx, ly, box] = *chosen;
  each_cell(grid, box, [&](const std::pair<std::int32_t, std::int32_t>& key) {
    grid.cells[key].push_back(box);
    return false;
  });
  std::string out;
  const std::string o = art::number(opacity);
  if (std::abs(lx - x) > s || std::abs(ly - base_y) > s)
    out += "<path d=\"M" + art::number(x) + " " + art::number(y) + " L" + art::number(lx) + " " +
           art::number(ly + 2 * s) + "\" fill=\"none\" stroke=\"#111\" stroke-width=\"" +
           art::number(1.2 * s) + "\" opacity=\"" + o + "\"/>";
  out += "<text x=\"" + art::number(lx) + "\" y=\"" + art::number(ly) +
         "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"" + art::number(e) +
         "\" fill=\"#fff\" stroke=\"#111\" stroke-width=\"" + art::number(3 * s) +
         "\" paint-order=\"stroke\" opacity=\"" + o + "\">" + number + "</text>";
  return out;
}

}  // namespace sorvel::exporting::world_reader
