/*
 * Draws card bodies as SVG text, sizes the board's view box and leads elbow connectors around
 * cards. For routing, build_route_index turns each card into an upright grown box, files the boxes
 * in a hash of 256-unit cells and collects their borders as grid lines. route_board_edge then
 * searches those lines, asking route_segment_blocked about each move. An index is only read once
 * built, so one can serve many connectors. Coordinates may be NaN or huge, so the small helpers
 * choose their comparisons and casts with that in mind.
 */
#include "src/export/world_reader/canvas/board_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "src/domain/world/operations/ordering.hpp"
#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

using art::number;
constexpr double kRadians = 0.017453292519943295;
constexpr double kCell = 256;
constexpr std::size_t kLargeCells = 64;
constexpr std::size_t kExpansionLimit = 4096;

struct Box {
  double x0, y0, x1, y1;
};

// The upright box around the turned card: each half extent adds the shares of width and height
// that fall on that axis. A 200 by 100 card turned 90 degrees gets hw = 50 and hh = 100, then
// `clearance` is added on all four sides.
Box rotated_box(const CanvasCard& c, double clearance) {
  const double cx = c.x + c.w / 2, cy = c.y + c.h / 2;
  const double r = c.rotation * kRadians;
  const double hw = (c.w * std::fabs(std::cos(r)) + c.h * std::fabs(std::sin(r))) / 2;
  const double hh = (c.w * std::fabs(std::sin(r)) + c.h * std::fabs(std::cos(r))) / 2;
  return {cx - hw - clearance, cy - hh - clearance, cx + hw + clearance, cy + hh + clearance};
}

// Floor, not truncation, so -1 falls in cell -1 and not in cell 0 with its positive neighbours.
// Casting NaN or an out-of-range double to an integer is undefined, hence the checks before the
// cast.
std::int64_t cell_of(double v) {
  const double f = std::floor(v / kCell);
  if (std::isnan(f)) return 0;
  if (f <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
    return std::numeric_limits<std::int64_t>::min();
  // The largest int64 rounds up to 2^63 as a double, which no longer fits the type, so equality
  // has to saturate too.
  if (f >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

// The number of cells of a block, saturating.
std::uint64_t cell_count(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  // Worked out in doubles because the difference of two saturated cell numbers would overflow
  // int64.
  const double w = static_cast<double>(a1) - static_cast<double>(a0) + 1;
  const double h = static_cast<double>(b1) - static_cast<double>(b0) + 1;
  const double count = w * h;
  return count > 1e18 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(count);
}

// Strict comparisons: a segment that only touches a border is not blocked. The search depends on
// this, since its grid lines are the borders themselves. An empty skip excludes no card.
bool blocks(const RouteObstacle& o, double left, double right, double top, double bottom,
            std::string_view skip1, std::string_view skip2) {
  if ((!skip1.empty() && o.id == skip1) || (!skip2.empty() && o.id == skip2)) return false;
  return right > o.x0 && left < o.x0 + o.width && bottom > o.y0 && top < o.y0 + o.height;
}

// Both helpers ignore a NaN on either side: a NaN `a` gives `b`, and with a NaN `b` the comparison
// inside std::min or std::max is false, which gives `a`. Only two NaNs give NaN.
double total_less_min(double a, double b) { return std::isnan(a) ? b : std::min(a, b); }
double total_less_max(double a, double b) { return std::isnan(a) ? b : std::max(a, b); }

}  // namespace

// Writes the body at the card's unturned position; rotation is not applied here. A junction has a
// fixed radius of 8 and ignores the card's size and colour.
std::string board_node_shape_svg(const CanvasCard& c) {
  if (c.kind == WorldBoardNodeKind::junction)
    return "<circle cx=\"" + number(c.x + 8) + "\" cy=\"" + number(c.y + 8) +
           "\" r=\"8\" fill=\"#467363\" stroke=\"#fffef5\" stroke-width=\"2\"/>";
  // The colour is escaped because it lands inside a quoted attribute.
  const std::string paint =
      "fill=\"" + html_escape(c.color.empty() ? "#fffef5" : c.color) + "\" stroke=\"#777\"";
  if (c.shape == WorldBoardShape::ellipse)
    return "<ellipse cx=\"" + number(c.x + c.w / 2) + "\" cy=\"" + number(c.y + c.h / 2) + "\" rx=\"" +
           number(c.w / 2) + "\" ry=\"" + number(c.h / 2) + "\" " + paint + "/>";
  if (c.shape == WorldBoardShape::diamond)
    return "<polygon points=\"" + number(c.x + c.w / 2) + "," + number(c.y) + " " + number(c.x + c.w) + "," +
           number(c.y + c.h / 2) + " " + number(c.x + c.w / 2) + "," + number(c.y + c.h) + " " + number(c.x) +
           "," + number(c.y + c.h / 2) + "\" " + paint + "/>";
  return "<rect x=\"" + number(c.x) + "\" y=\"" + number(c.y) + "\" width=\"" + number(c.w) + "\" height=\"" +
         number(c.h) + "\" rx=\"6\" " + paint + "/>";
}

// An unknown frame name gives zero insets and no paper. The paper views point at string literals,
// so they stay valid for the whole run.
FrameStyle image_frame_style(std::string_view frame) {
  if (frame == "torn") return {7, 10, "#FBF8F1"};
  if (frame == "taped") return {6, 6, "#FEFDFB"};
  if (frame == "slide") return {14, 20, "#2A2A2C"};
  if (frame == "pinned") return {5, 5, "#FDFCFA"};
  if (frame == "contact") return {3, 16, "#1C1C1E"};
  if (frame == "polaroid") return {10, 42, "#FCFBF7"};
  return {};
}

ViewBox board_view_bounds(const std::vector<CanvasCard>& cards,
                          const std::map<std::string, persistence::BoardRect, std::less<>>& group_frames,
                          const std::vector<Polyline>& routes, const std::vector<CanvasStroke>& strokes) {
  std::vector<persistence::BoardRect> items;
  items.reserve(cards.size() + group_frames.size());
  persistence::collect_board_item_bounds<CanvasCard>(cards, group_frames, items);
  std::vector<Box> boxes;
  for (const auto& r : items) boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
  // For a curve these include its control points. A cubic stays within the hull of its four
  // points, so the box can be larger than the curve but never cuts it.
  for (const Polyline& line : routes)
    for (const Point& p : line) boxes.push_back({p[0], p[1], p[0], p[1]});
  for (const CanvasStroke& stroke : strokes) {
    if (stroke.points.empty()) continue;
    Box b{stroke.points[0][0], stroke.points[0][1], stroke.points[0][0], stroke.points[0][1]};
    for (const auto& p : stroke.points) {
      b.x0 = std::min(b.x0, p[0]);
      b.y0 = std::min(b.y0, p[1]);
      b.x1 = std::max(b.x1, p[0]);
      b.y1 = std::max(b.y1, p[1]);
    }
    // Points mark the middle of the stroke, so half its width is added on every side.
    const double half = stroke.width / 2;
    boxes.push_back({b.x0 - half, b.y0 - half, b.x1 + half, b.y1 + half});
  }
  // The same box that content from 0 to 400 across and 0 to 300 down would get: 400 + 96 = 496 and
  // 300 + 96 = 396.
  if (boxes.empty()) return {-48, -48, 496, 396};
  // NaN stands for "nothing seen yet": the first real value replaces it. A side still NaN after
  // the loop had no usable coordinate, and the default box is returned.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double left = nan, top = nan, right = nan, bottom = nan;
  for (const Box& b : boxes) {
    if (!std::isnan(b.x0)) left = total_less_min(left, b.x0);
    if (!std::isnan(b.y0)) top = total_less_min(top, b.y0);
    if (!std::isnan(b.x1)) right = total_less_max(right, b.x1);
    if (!std::isnan(b.y1)) bottom = total_less_max(bottom, b.y1);
  }
  if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom))
    return {-48, -48, 496, 396};
  // A margin of 48 on each side, with the size rounded up. Content from x = 10 to 310.5 gives x =
  // -38 and width ceil(396.5) = 397.
  return {left - 48, top - 48, std::ceil(right - left + 96), std::ceil(bottom - top + 96)};
}

void sort_unique_coordinates(std::vector<double>& values) {
  std::sort(values.begin(), values.end(), [](double a, double b) {
    // The total order of doubles, so a stray NaN cannot break the sort.
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
    return a < b;
  });
  // Exact equality is enough: the aim is one grid line per stored value, so that position_of can
  // find a coordinate again.
  values.erase(std::unique(values.begin(), values.end(), [](double a, double b) { return a == b; }),
               values.end());
}

// Distance along the axes. Grid moves are axis-parallel and turns only add cost, so this never
// exceeds the true remaining cost, as A* needs to find the cheapest route.
double route_estimate(Point at, Point goal) {
  return std::fabs(at[0] - goal[0]) + std::fabs(at[1] - goal[1]);
}

// Obstacles keep the order of the cards, and both `large` and `cells` refer to them by position,
// so `obstacles` must not be reordered afterwards.
RouteIndex build_route_index(const std::vector<CanvasCard>& cards, double clearance) {
  RouteIndex index;
  for (const CanvasCard& card : cards) {
    const Box b = rotated_box(card, clearance);
    index.obstacles.push_back({card.id, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
    index.xs.push_back(b.x0);
    index.xs.push_back(b.x1);
    index.ys.push_back(b.y0);
    index.ys.push_back(b.y1);
  }
  sort_unique_coordinates(index.xs);
  sort_unique_coordinates(index.ys);
  for (std::size_t i = 0; i < index.obstacles.size(); ++i) {
    const RouteObstacle& o = index.obstacles[i];
    const std::int64_t cx0 = cell_of(o.x0), cx1 = cell_of(o.x0 + o.width);
    const std::int64_t cy0 = cell_of(o.y0), cy1 = cell_of(o.y0 + o.height);
    // A box over more than 64 cells goes to a list that every cell lookup checks as well, which
    // bounds the filing work per card. A box from x = -10 to 300 and y = 0 to 100 covers cells -1
    // to 1 by 0, three in all, and is filed normally.
    if (cell_count(cx0, cx1, cy0, cy1) > kLargeCells) {
      index.large.push_back(i);
      continue;
    }
    for (std::int64_t cx = cx0; cx <= cx1; ++cx)
      for (std::int64_t cy = cy0; cy <= cy1; ++cy) index.cells[{cx, cy}].push_back(i);
  }
  return index;
}

// Tests the segment's bounding rectangle. That is exact for horizontal and vertical segments; a
// slanted one can be reported blocked by a card it merely passes near.
bool route_segment_blocked(const RouteIndex& index, Point a, Point b, std::string_view skip1,
                           std::string_view skip2) {
  const double left = total_less_min(a[0], b[0]), right = total_less_max(a[0], b[0]);
  const double top = total_less_min(a[1], b[1]), bottom = total_less_max(a[1], b[1]);
  const std::int64_t cx0 = cell_of(left), cx1 = cell_of(right), cy0 = cell_of(top), cy1 = cell_of(bottom);
  // For a long segment one pass over all obstacles replaces the cell walk: from x = 0 to 20000 it
  // would visit 79 cells.
  if (cell_count(cx0, cx1, cy0, cy1) > kLargeCells) {
    for (const RouteObstacle& o : index.obstacles)
      if (blocks(o, left, right, top, bottom, skip1, skip2)) return true;
    return false;
  }
  for (std::size_t i : index.large)
    if (blocks(index.obstacles[i], left, right, top, bottom, skip1, skip2)) return true;
  for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
    for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
      auto found = index.cells.find({cx, cy});
      if (found == index.cells.end()) continue;
      // A box filed in several cells may be tested more than once, which cannot change a yes or no
      // answer.
      for (std::size_t i : found->second)
        if (blocks(index.obstacles[i], left, right, top, bottom, skip1, skip2)) return true;
    }
  }
  return false;
}

namespace {

// Slides the point along the stronger axis of the direction to the grown border and keeps its
// other coordinate, so the stub between them is axis-parallel. With x0 = -20 and width 240, (200,
// 50) heading right becomes (220, 50).
Point exit_point(const RouteObstacle& o, Point p, Point direction) {
  if (std::fabs(direction[0]) >= std::fabs(direction[1]))
    return {direction[0] >= 0 ? o.x0 + o.width : o.x0, p[1]};
  return {p[0], direction[1] >= 0 ? o.y0 + o.height : o.y0};
}

// The heap keeps the step that leaves first on top, so it orders by "leaves later".
struct LeavesLater {
  bool operator()(const domain::RouteStep& a, const domain::RouteStep& b) const {
    return domain::route_queue_order(b, a);
  }
};

std::size_t at(std::int64_t grid_index) { return static_cast<std::size_t>(grid_index); }

// `values` must be sorted and contain `v`; otherwise this is merely the place where it would be
// inserted.
std::size_t position_of(const std::vector<double>& values, double v) {
  return static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin());
}

}  // namespace

// Returns nothing when both ends are the same card, an end is not in the index, a stub is blocked
// or the search gives up. The caller can then retry with an index of smaller clearance.
std::optional<Polyline> route_board_edge(const RouteIndex& index, const Polyline& line, std::string_view from,
                                         std::string_view to, Point leaving, Point entering) {
  if (line.size() < 2) return line;
  bool clear = true;
  for (std::size_t k = 1; k < line.size() && clear; ++k)
    clear = !route_segment_blocked(index, line[k - 1], line[k], from, to);
  if (clear) return line;
  if (from == to) return std::nullopt;
  const RouteObstacle* source = nullptr;
  const RouteObstacle* target = nullptr;
  for (const RouteObstacle& o : index.obstacles) {
    if (!source && o.id == from) source = &o;
    if (!target && o.id == to) target = &o;
  }
  if (!source || !target) return std::nullopt;
  const Point p = line.front(), q = line.back();
  const Point exit = exit_point(*source, p, leaving);
  const Point entry = exit_point(*target, q, entering);
  // Each stub runs through the grown box of its own card, so that card is skipped here. Any other
  // card in the way rules the route out.
  if (route_segment_blocked(index, p, exit, from) || route_segment_blocked(index, entry, q, to))
    return std::nullopt;

  // Copies, because the index is shared between connectors while the exit and entry lines belong
  // to this one alone.
  std::vector<double> xs = index.xs, ys = index.ys;
  xs.push_back(exit[0]);
  xs.push_back(entry[0]);
  ys.push_back(exit[1]);
  ys.push_back(entry[1]);
  sort_unique_coordinates(xs);
  sort_unique_coordinates(ys);
  const std::size_t si = position_of(xs, exit[0]), sj = position_of(ys, exit[1]);
  const std::size_t gi = position_of(xs, entry[0]), gj = position_of(ys, entry[1]);
  // Directions are 0 for horizontal and 1 for vertical. An exit with the same x as `p` means the
  // stub ran vertically, so a first move sideways counts as a turn.
  const int start_direction = exit[0] == p[0] ? 1 : 0;
  const int final_direction = entry[0] == q[0] ? 1 : 0;
  // One number per column, row and direction. With 10 rows, column 3, row 4, vertical is 1 + 2 *
  // (4 + 30) = 69. The direction belongs to the state because the cost of the next move depends on
  // it.
  const auto key = [&](std::size_t i, std::size_t j, int d) {
    return static_cast<std::size_t>(d) + 2 * (j + i * ys.size());
  };
  const auto step_key = [&](const domain::RouteStep& s) { return key(at(s.column), at(s.row), s.direction); };

  std::unordered_map<std::size_t, double> best;
  std::priority_queue<domain::RouteStep, std::vector<domain::RouteStep>, LeavesLater> open;
  std::vector<domain::RouteStep> closed;
  std::uint64_t sequence = 0;
  best[key(si, sj, start_direction)] = 0;
  open.push({std::nullopt, static_cast<std::int64_t>(si), static_cast<std::int64_t>(sj),
             static_cast<std::uint8_t>(start_direction), 0, route_estimate({xs[si], ys[sj]}, entry), sequence++});
  std::size_t taken = 0;
  while (true) {
    // Outdated steps taken from the heap count towards the limit too.
    if (taken >= kExpansionLimit || open.empty()) return std::nullopt;
    domain::RouteStep current = open.top();
    open.pop();
    ++taken;
    // The heap cannot lower a cost in place, so a cheaper way to a state is pushed as a new step.
    // The older one is recognised here because its g no longer equals the recorded best.
    auto recorded = best.find(step_key(current));
    if (recorded == best.end() || recorded->second != current.g) continue;
    if (at(current.column) == gi && at(current.row) == gj) {
      Polyline chain;
      for (const domain::RouteStep* step = &current;;) {
        chain.push_back({xs[at(step->column)], ys[at(step->row)]});
        if (!step->came_from) break;
        // Parents are positions in `closed`, not pointers, since the vector moves its elements as
        // it grows during the search.
        step = &closed[*step->came_from];
      }
      std::reverse(chain.begin(), chain.end());
      // The chain itself starts at the exit and ends at the entry, so both occur twice here; the
      // loop below drops the repeats.
      Polyline points{p, exit};
      points.insert(points.end(), chain.begin(), chain.end());
      points.push_back(entry);
      points.push_back(q);
      Polyline out;
      for (const Point& point : points) {
        if (!out.empty() && out.back() == point) continue;
        // Removes a middle point lying on one line with its neighbours: (0,0), (10,0), (30,0)
        // becomes (0,0), (30,0). Without this, each grid line crossed would leave a point in the
        // route.
        while (out.size() >= 2) {
          const Point& a = out[out.size() - 2];
          const Point& b = out.back();
          if ((a[0] == b[0] && b[0] == point[0]) || (a[1] == b[1] && b[1] == point[1]))
            out.pop_back();
          else
            break;
        }
        out.push_back(point);
      }
      return out;
    }
    closed.push_back(current);
    const std::size_t parent = closed.size() - 1;
    const Point here{xs[at(current.column)], ys[at(current.row)]};
    struct Step {
      long di, dj;
      int direction;
    };
    for (const Step step : {Step{1, 0, 0}, Step{0, 1, 1}, Step{-1, 0, 0}, Step{0, -1, 1}}) {
      const long ni = static_cast<long>(current.column) + step.di, nj = static_cast<long>(current.row) + step.dj;
      if (ni < 0 || nj < 0 || ni >= static_cast<long>(xs.size()) || nj >= static_cast<long>(ys.size()))
        continue;
      const Point there{xs[static_cast<std::size_t>(ni)], ys[static_cast<std::size_t>(nj)]};
      // No card is skipped here, so between the stubs the route keeps out of the source's and
      // target's grown boxes as well.
      if (route_segment_blocked(index, here, there)) continue;
      double g = current.g + std::fabs(there[0] - here[0]) + std::fabs(there[1] - here[1]);
      // A turn costs as much as 24 units of length: a route 40 units longer with two fewer turns
      // wins, 40 against 48.
      if (step.direction != current.direction) g += 24;
      const bool goal = static_cast<std::size_t>(ni) == gi && static_cast<std::size_t>(nj) == gj;
      // Arriving across the final stub's direction means one more bend at the entry, so it is
      // charged already here.
      if (goal && step.direction != final_direction) g += 24;
      const std::size_t k = key(static_cast<std::size_t>(ni), static_cast<std::size_t>(nj), step.direction);
      auto known = best.find(k);
      // Only a strictly cheaper way replaces a known one. Written as a negation, the test also
      // turns away a NaN cost for a known state.
      if (known != best.end() && !(g < known->second)) continue;
      best[k] = g;
      open.push({parent, ni, nj, static_cast<std::uint8_t>(step.direction), g, g + route_estimate(there, entry),
                 sequence++});
    }
  }
}

}  // namespace sorvel::exporting::world_reader::art
