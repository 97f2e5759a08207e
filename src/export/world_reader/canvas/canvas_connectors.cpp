/*
 * Computes where connectors run and writes them as SVG paths with arrowheads. route_canvas_edges
 * gives each connector a default line from canvas_edge_route and, for elbows without a bend of
 * their own, tries to lead it around the cards. draw_canvas_edge takes the finished points and
 * picks a colour that stands out from the paper. The number of points carries meaning between the
 * two: a curve is four points, the middle two being control points.
 */
#include "src/export/world_reader/canvas/canvas_connectors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

using art::number;
using model::WorldBoardEdgeRoute;
using model::WorldBoardPort;
constexpr double kRadians = 0.017453292519943295;

// In the card's own frame, with y growing downwards, so top is (0, -1).
Point side_direction(WorldBoardPort side) {
  switch (side) {
    case WorldBoardPort::top:
      return {0, -1};
    case WorldBoardPort::right:
      return {1, 0};
    case WorldBoardPort::bottom:
      return {0, 1};
    case WorldBoardPort::left:
      return {-1, 0};
  }
  return {1, 0};
}

Point turn(Point v, double r) {
  return {std::cos(r) * v[0] - std::sin(r) * v[1], std::sin(r) * v[0] + std::cos(r) * v[1]};
}

Point centre(const CanvasCard& c) { return {c.x + c.w / 2, c.y + c.h / 2}; }

// Into the card's own frame: the inverse turn.
Point into_frame(Point d, double r) {
  return {std::cos(r) * d[0] + std::sin(r) * d[1], std::cos(r) * d[1] - std::sin(r) * d[0]};
}

// Where the ray from the card's centre to `towards` leaves the outline. The factor `t` is found in
// the card's unturned frame but applied to the unturned vector `d`, which works because turning
// keeps lengths.
Point boundary_point(const CanvasCard& card, Point towards) {
  const Point c = centre(card);
  const Point d{towards[0] - c[0], towards[1] - c[1]};
  // With both centres in one place there is no direction, and the divisions below would have zero
  // as divisor.
  if (d[0] == 0 && d[1] == 0) return c;
  const double r = card.rotation * kRadians;
  const Point l = into_frame(d, r);
  const double hw = card.w / 2, hh = card.h / 2;
  double t;
  if (card.kind == WorldBoardNodeKind::junction || card.shape == WorldBoardShape::ellipse) {
    t = 1 / std::hypot(l[0] / hw, l[1] / hh);
  } else if (card.shape == WorldBoardShape::diamond) {
    t = 1 / (std::fabs(l[0] / hw) + std::fabs(l[1] / hh));
  } else {
    const double inf = std::numeric_limits<double>::infinity();
    // The nearer of the two side lines limits the ray; a zero component never meets its line. For
    // a 200 by 100 card and l = (300, 50), t = min(100/300, 50/50) = 1/3, so the right side is
    // hit.
    t = std::min(l[0] == 0 ? inf : hw / std::fabs(l[0]), l[1] == 0 ? inf : hh / std::fabs(l[1]));
  }
  return {c[0] + d[0] * t, c[1] + d[1] * t};
}

// Dividing by the half sizes makes the card's diagonals the border between sides. On a 200 by 100
// card, (60, 40) from the centre gives u = 0.6 and v = 0.8, so bottom, although x is larger.
WorldBoardPort automatic_side(const CanvasCard& card, Point at) {
  const Point c = centre(card);
  const Point l = into_frame({at[0] - c[0], at[1] - c[1]}, card.rotation * kRadians);
  const double u = l[0] / (card.w / 2), v = l[1] / (card.h / 2);
  if (std::fabs(u) >= std::fabs(v)) return u >= 0 ? WorldBoardPort::right : WorldBoardPort::left;
  return v >= 0 ? WorldBoardPort::bottom : WorldBoardPort::top;
}

struct End {
  Point anchor;
  Point direction;
};

// A chosen port anchors at the middle of its side, turned with the card. Without one the anchor is
// the outline point facing the other card, and the side only supplies the direction.
End end_of(const CanvasCard& card, const CanvasCard& other, std::optional<WorldBoardPort> port) {
  const Point boundary = boundary_point(card, centre(other));
  const WorldBoardPort side = port ? *port : automatic_side(card, boundary);
  const double r = card.rotation * kRadians;
  const Point dir = side_direction(side);
  Point anchor = boundary;
  if (port) {
    const Point offset = turn({dir[0] * card.w / 2, dir[1] * card.h / 2}, r);
    const Point c = centre(card);
    anchor = {c[0] + offset[0], c[1] + offset[1]};
  }
  return {anchor, turn(dir, r)};
}

// Recovers the direction at a line's end, since canvas_edge_route returns points only. `at` should
// be that end's anchor, so that the same side is chosen.
Point leaving_direction(const CanvasCard& card, std::optional<WorldBoardPort> port, Point at) {
  const WorldBoardPort side = port ? *port : automatic_side(card, at);
  return turn(side_direction(side), card.rotation * kRadians);
}

std::string_view tone_colour(model::EdgeTone tone, bool light) {
  switch (tone) {
    case model::EdgeTone::auto_:
      return light ? "#333333" : "#eeeeee";
    case model::EdgeTone::teal:
      return light ? "#216c67" : "#80d9ce";
    case model::EdgeTone::blue:
      return light ? "#285e9d" : "#96c5ff";
    case model::EdgeTone::violet:
      return light ? "#70509a" : "#cab3ff";
    case model::EdgeTone::rose:
      return light ? "#9b4666" : "#ffb0cc";
    case model::EdgeTone::amber:
      return light ? "#825b13" : "#efd183";
  }
  return light ? "#333333" : "#eeeeee";
}

double weight_width(model::EdgeWeight weight) {
  switch (weight) {
    case model::EdgeWeight::fine:
      return 1.25;
    case model::EdgeWeight::regular:
      return 2;
    case model::EdgeWeight::bold:
      return 3.5;
  }
  return 2;
}

// Points along the last stretch of the line, or the first when `at_end` is false. On a curve the
// neighbouring point is the control point, which gives the tangent at the tip.
std::string arrowhead(const Polyline& points, bool at_end, double w, std::string_view colour) {
  const std::size_t n = points.size();
  if (n == 0) return {};
  const Point p = at_end ? points[n - 1] : points[0];
  const Point* q = nullptr;
  for (std::size_t k = 1; k < n; ++k) {
    const Point& candidate = at_end ? points[n - 1 - k] : points[k];
    // Points equal to the tip give no direction and are passed over; if all are equal, no head is
    // drawn.
    if (candidate != p) {
      q = &candidate;
      break;
    }
  }
  if (!q) return {};
  const double len = std::hypot(p[0] - (*q)[0], p[1] - (*q)[1]);
  if (len < 0.001) return {};
  const Point u{(p[0] - (*q)[0]) / len, (p[1] - (*q)[1]) / len};
  // The head is 7 line widths long and just as wide: at width 2, 14 by 14 units, with its tip on
  // the anchor.
  const Point b{p[0] - 7 * w * u[0], p[1] - 7 * w * u[1]};
  const double half = 3.5 * w;
  return "<polygon points=\"" + number(p[0]) + "," + number(p[1]) + " " + number(b[0] - u[1] * half) + "," +
         number(b[1] + u[0] * half) + " " + number(b[0] + u[1] * half) + "," + number(b[1] - u[0] * half) +
         "\" fill=\"" + std::string(colour) + "\"/>";
}

}  // namespace

Polyline canvas_edge_route(const CanvasCard& source, const CanvasCard& target,
                           const CanvasConnector& connector) {
  const End s = end_of(source, target, connector.from_port);
  const End t = end_of(target, source, connector.to_port);
  const Point a = s.anchor, c = t.anchor, ds = s.direction, dt = t.direction;
  const Point bend = connector.bend ? Point{(*connector.bend)[0], (*connector.bend)[1]} : Point{0, 0};
  const auto route = connector.route;
  if (route == WorldBoardEdgeRoute::straight) return {a, c};
  if (route != WorldBoardEdgeRoute::elbow) {
    const double dist = std::hypot(a[0] - c[0], a[1] - c[1]);
    // 0.38 of the distance, kept between 12 and 180 but never above half the distance: 100 gives
    // 38, 1000 gives 180, and 20 gives 10 because half the distance overrides the 12.
    const double handle = std::min(dist / 2, std::min(180.0, std::max(12.0, 0.38 * dist)));
    // The two control points together weigh 3/4 at the middle of a cubic, so shifting both by 4/3
    // of the bend moves the curve's middle by exactly the bend.
    const double hx = bend[0] * 4 / 3, hy = bend[1] * 4 / 3;
    return {a,
            {a[0] + ds[0] * handle + hx, a[1] + ds[1] * handle + hy},
            {c[0] + dt[0] * handle + hx, c[1] + dt[1] * handle + hy},
            c};
  }
  const Point m{(a[0] + c[0]) / 2 + bend[0], (a[1] + c[1]) / 2 + bend[1]};
  const bool sh = std::fabs(ds[1]) <= std::fabs(ds[0]);
  const bool th = std::fabs(dt[1]) <= std::fabs(dt[0]);
  // One end leaves sideways and the other up or down: one corner on each side of `m` is enough.
  if (sh != th) {
    return {a, {sh ? m[0] : a[0], sh ? a[1] : m[1]}, m, {th ? m[0] : c[0], th ? c[1] : m[1]}, c};
  }
  const double span = sh ? c[0] - a[0] : c[1] - a[1];
  double sign = span > 0 ? 1 : span < 0 ? -1 : 0;
  // Ends level on the main axis give no sign, so the source's own direction decides which way the
  // first leg goes.
  if (sign == 0) {
    const double d = sh ? ds[0] : ds[1];
    sign = d > 0 ? 1 : d < 0 ? -1 : 1;
  }
  // The two cross legs sit a quarter of the span either side of the middle, at least 24 away. With
  // ends at x = 0 and 400 and no bend, they run at 100 and 300.
  const double o = std::max(std::fabs(span) / 4, 24.0) * sign;
  if (sh) return {a, {m[0] - o, a[1]}, {m[0] - o, m[1]}, m, {m[0] + o, m[1]}, {m[0] + o, c[1]}, c};
  return {a, {a[0], m[1] - o}, {m[0], m[1] - o}, m, {m[0], m[1] + o}, {c[0], m[1] + o}, c};
}

// Returns one line per connector, in the same order. Both ends of every connector must name a card
// in `canvas.cards`, as `at` throws otherwise.
std::vector<Polyline> route_canvas_edges(const PreparedCanvas& canvas) {
  std::map<std::string_view, const CanvasCard*> cards;
  for (const CanvasCard& card : canvas.cards) cards.emplace(card.id, &card);
  std::optional<RouteIndex> indexes[3];
  constexpr double clearances[3] = {20, 10, 4};
  std::vector<Polyline> routes;
  routes.reserve(canvas.connectors.size());
  for (const CanvasConnector& connector : canvas.connectors) {
    const CanvasCard& source = *cards.at(connector.from);
    const CanvasCard& target = *cards.at(connector.to);
    Polyline line = canvas_edge_route(source, target, connector);
    // An elbow with a bend keeps the shape the bend gives it and is not led around cards.
    if (connector.route == WorldBoardEdgeRoute::elbow && !connector.bend) {
      const Point leaving = leaving_direction(source, connector.from_port, line.front());
      const Point entering = leaving_direction(target, connector.to_port, line.back());
      // Tries the widest clearance first and settles for narrower ones; if all three fail, the
      // default line stays. Each index is built when first needed and then shared by the remaining
      // connectors.
      for (int k = 0; k < 3; ++k) {
        if (!indexes[k]) indexes[k] = build_route_index(canvas.cards, clearances[k]);
        if (auto routed =
                route_board_edge(*indexes[k], line, connector.from, connector.to, leaving, entering)) {
          line = std::move(*routed);
          break;
        }
      }
    }
    routes.push_back(std::move(line));
  }
  return routes;
}

// Relative luminance from 0 (black) to 1 (white). "#abc" is read as "#aabbcc", digits after the
// sixth are ignored, and text in any other form counts as white.
double color_luminance(std::string_view color) {
  std::string hex;
  if (color.size() == 4 && color[0] == '#') {
    for (char c : color.substr(1)) hex += std::string(2, c);
  } else if (color.size() >= 7 && color[0] == '#') {
    hex = std::string(color.substr(1, 6));
  } else {
    return 1;
  }
  if (std::any_of(hex.begin(), hex.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return 1;
  double channel[3];
  for (int k = 0; k < 3; ++k) {
    const std::string pair = hex.substr(static_cast<std::size_t>(k) * 2, 2);
    // Checked first because std::stoi throws on a pair such as "zz" and reads "1g" as 1. A bad
    // pair counts as 255.
    const bool ok = std::all_of(pair.begin(), pair.end(),
                                [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    const double c = ok ? std::stoi(pair, nullptr, 16) : 255;
    const double s = c / 255;
    channel[k] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
}

std::string draw_canvas_edge(const CanvasConnector& connector, std::string_view paper,
                             const Polyline& points) {
  std::string d;
  const bool curve =
      connector.route != WorldBoardEdgeRoute::straight && connector.route != WorldBoardEdgeRoute::elbow;
  if (curve && points.size() == 4) {
    d = "M " + number(points[0][0]) + " " + number(points[0][1]) + " C " + number(points[1][0]) + " " +
        number(points[1][1]) + ", " + number(points[2][0]) + " " + number(points[2][1]) + ", " +
        number(points[3][0]) + " " + number(points[3][1]);
  } else {
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (k) d += ' ';
      d += (k == 0 ? "M " : "L ") + number(points[k][0]) + " " + number(points[k][1]);
    }
  }
  // Without an appearance the connector is a plain grey line with no arrowheads.
  if (!connector.appearance)
    return "<path d=\"" + d + "\" fill=\"none\" stroke=\"#777\" stroke-width=\"2\"/>";
  const model::WorldBoardEdgeAppearance& look = *connector.appearance;
  const double lp = color_luminance(paper);
  // Around 0.18 black and white contrast about equally with the paper: 0.23 / 0.05 = 4.6 against
  // 1.05 / 0.23 = 4.57.
  const bool light = lp >= 0.18;
  std::string_view colour = tone_colour(look.tone, light);
  const double lc = color_luminance(colour);
  // Contrast ratio of line and paper. On paper of luminance 0.18, "#333333" (about 0.033) reaches
  // only 0.23 / 0.083 = 2.8, so "#111111" replaces it.
  if ((std::max(lp, lc) + 0.05) / (std::min(lp, lc) + 0.05) < 3) colour = light ? "#111111" : "#ffffff";
  const double w = weight_width(look.weight);
  const char* pattern = look.pattern == model::EdgePattern::dashed   ? " stroke-dasharray=\"8 5\""
                        : look.pattern == model::EdgePattern::dotted ? " stroke-dasharray=\"1 5\""
                                                                     : "";
  std::string out = "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + std::string(colour) +
                    "\" stroke-width=\"" + number(w) +
                    "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"" + pattern + "/>";
  if (look.arrows == model::EdgeArrows::both) out += arrowhead(points, false, w, colour);
  // Every setting but `none` puts a head at the target; `both` adds one at the source.
  if (look.arrows != model::EdgeArrows::none) out += arrowhead(points, true, w, colour);
  return out;
}

}  // namespace sorvel::exporting::world_reader::art
