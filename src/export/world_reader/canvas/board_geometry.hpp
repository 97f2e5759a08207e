// The drawing geometry of a board in the reader: a card's body, a picture card's frame, the view
// box of the whole board, and the orthogonal route of an elbow connector around the cards in its
// way (an A* search on the grid of the cards' grown borders, capped at 4096 expansions).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/export/world_reader/canvas/world_reader_canvas.hpp"

namespace sorvel::exporting::world_reader::art {

using Point = std::array<double, 2>;
using Polyline = std::vector<Point>;

std::string board_node_shape_svg(const CanvasCard& card);

struct FrameStyle {
  double inset = 0;
  double bottom_inset = 0;
  std::optional<std::string_view> paper;
};
FrameStyle image_frame_style(std::string_view frame);

struct ViewBox {
  double x = 0, y = 0, width = 0, height = 0;
};
ViewBox board_view_bounds(const std::vector<CanvasCard>& cards,
                          const std::map<std::string, persistence::BoardRect, std::less<>>& group_frames,
                          const std::vector<Polyline>& routes, const std::vector<CanvasStroke>& strokes);

struct RouteObstacle {
  std::string_view id;
  double x0 = 0, y0 = 0, width = 0, height = 0;
};

struct CellHash {
  std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& c) const noexcept {
    return std::hash<std::int64_t>{}(c.first) * 1000003u ^ std::hash<std::int64_t>{}(c.second);
  }
};

struct RouteIndex {
  std::vector<RouteObstacle> obstacles;
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<std::size_t> large;
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>, CellHash> cells;
};

// The cards' rotated boxes grown by `clearance`; the cards must outlive the index.
RouteIndex build_route_index(const std::vector<CanvasCard>& cards, double clearance);

void sort_unique_coordinates(std::vector<double>& values);
double route_estimate(Point at, Point goal);
bool route_segment_blocked(const RouteIndex& index, Point a, Point b, std::string_view skip1 = {},
                           std::string_view skip2 = {});

// The default polyline unchanged when nothing is in its way; else an orthogonal route from the
// source's exit to the target's entry, or nothing.
std::optional<Polyline> route_board_edge(const RouteIndex& index, const Polyline& line, std::string_view from,
                                         std::string_view to, Point leaving, Point entering);

}  // namespace sorvel::exporting::world_reader::art
