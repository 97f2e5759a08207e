// Where each kept connector of a prepared canvas runs (straight, a cubic curve, an elbow, or an
// elbow routed around the cards in its way) and how it is drawn: a colour chosen for contrast
// against the board's paper, its dash pattern, weight and arrowheads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/export/world_reader/canvas/board_geometry.hpp"
#include "src/export/world_reader/canvas/world_reader_canvas.hpp"

namespace sorvel::exporting::world_reader::art {

// One point list per connector, in connector order.
std::vector<Polyline> route_canvas_edges(const PreparedCanvas& canvas);
Polyline canvas_edge_route(const CanvasCard& source, const CanvasCard& target,
                           const CanvasConnector& connector);
std::string draw_canvas_edge(const CanvasConnector& connector, std::string_view paper,
                             const Polyline& points);
double color_luminance(std::string_view color);

}  // namespace sorvel::exporting::world_reader::art
