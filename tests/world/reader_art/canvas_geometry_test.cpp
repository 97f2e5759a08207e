// The geometry of boards drawn into the World reader: card bodies, frames, view boxes, junctions,
// the preparation's choices and sizes, connector routes and their look.
#include <gtest/gtest.h>

#include <random>

#include "src/export/world_reader/canvas/board_geometry.hpp"
#include "src/export/world_reader/canvas/board_junctions.hpp"
#include "src/export/world_reader/canvas/canvas_connectors.hpp"
#include "tests/world/reader_art/board_fixtures.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

using namespace sorvel::testing;
using model::WorldBoardEdgeRoute;

TEST(ReaderBoardShapes, BodiesFramesAndViewBoxes) {
  // The size of 300 by 300 and the red colour are there to be ignored. A junction is a circle of
  // radius 8 whose centre lies 8 right of and below its position: 100 + 8 = 108 and 40 + 8 = 48.
  CanvasCard junction = card("j", 100, 40, 300, 300, WorldBoardNodeKind::junction);
  junction.color = "#ff0000";
  EXPECT_EQ(board_node_shape_svg(junction),
            "<circle cx=\"108\" cy=\"48\" r=\"8\" fill=\"#467363\" stroke=\"#fffef5\" stroke-width=\"2\"/>");
  CanvasCard ellipse = card("e", 0, 0, 100, 60);
  ellipse.shape = WorldBoardShape::ellipse;
  EXPECT_EQ(board_node_shape_svg(ellipse),
            "<ellipse cx=\"50\" cy=\"30\" rx=\"50\" ry=\"30\" fill=\"#fffef5\" stroke=\"#777\"/>");
  // Copied from the ellipse, so only the shape differs. The four points are the middles of the
  // box's sides.
  CanvasCard diamond = ellipse;
  diamond.shape = WorldBoardShape::diamond;
  EXPECT_EQ(board_node_shape_svg(diamond),
            "<polygon points=\"50,0 100,30 50,60 0,30\" fill=\"#fffef5\" stroke=\"#777\"/>");

  EXPECT_EQ(image_frame_style("polaroid").bottom_inset, 42);
  EXPECT_EQ(*image_frame_style("polaroid").paper, "#FCFBF7");
  // Frame names are case sensitive: with a capital letter the name matches no frame that has
  // paper.
  EXPECT_FALSE(image_frame_style("Polaroid").paper);

  auto box = [](const std::vector<CanvasCard>& cards) {
    const ViewBox v = board_view_bounds(cards, {}, {}, {});
    return std::vector<double>{v.x, v.y, v.width, v.height};
  };
  // A margin of 48 goes round the content on each side. An empty board counts as 400 by 300: 400 +
  // 96 = 496 and 300 + 96 = 396.
  EXPECT_EQ(box({}), (std::vector<double>{-48, -48, 496, 396}));
  EXPECT_EQ(box({card("a", 0, 0, 100, 50)}), (std::vector<double>{-48, -48, 196, 146}));
  // The origin keeps its fraction, 0.5 - 48 = -47.5, but the width is rounded up: 100.25 + 96 =
  // 196.25 becomes 197.
  EXPECT_EQ(box({card("a", 0.5, 0, 100.25, 50)}), (std::vector<double>{-47.5, -48, 197, 146}));
  CanvasCard turned = card("a", 0, 0, 100, 50);
  // A quarter turn about the centre 50,25 makes the box 50 wide and 100 high, so it starts at x 25
  // and y -25. The checks allow a tiny error because turning goes through floating point.
  turned.rotation = 90;
  const ViewBox v = board_view_bounds({turned}, {}, {}, {});
  EXPECT_NEAR(v.x, 25 - 48, 1e-9);
  EXPECT_NEAR(v.y, -25 - 48, 1e-9);
  // Group frames join the node boxes as they are.
  const std::map<std::string, persistence::BoardRect, std::less<>> frames{{"g", {-100, 10, 20, 500}}};
  // Together the card and the frame span x from -100 to 100 and y from 0 to 510. With the margins
  // that gives 200 + 96 = 296 and 510 + 96 = 606.
  const ViewBox grouped = board_view_bounds({card("a", 0, 0, 100, 50)}, frames, {}, {});
  EXPECT_EQ((std::vector<double>{grouped.x, grouped.y, grouped.width, grouped.height}),
            (std::vector<double>{-148, -48, 296, 606}));
}

TEST(ReaderBoardJunctions, OnlyJunctionsBetweenRealCardsLive) {
  using K = WorldBoardNodeKind;
  struct Case {
    const char* what;
    std::vector<CanvasCard> cards;
    std::vector<model::WorldBoardEdge> edges;
    std::set<std::string> live;
  };
  // All cards sit on the same spot, since only the kinds and the edges decide which junctions
  // live.
  auto c = [](const char* id, K kind = K::note) { return card(id, 0, 0, 16, 16, kind); };
  // A junction needs connections that lead on to real cards, not just two neighbours: the triangle
  // without cards has two at each corner and still dies. With cards at J1 and J3, J2 lives too,
  // although it touches no card itself. In the dead-end chain L has one neighbour and drops out,
  // which leaves K with only J, and then J with only A. Story links don't count as connections.
  const std::vector<Case> cases = {
      {"card, junction, card",
       {c("A"), c("J", K::junction), c("B")},
       {edge("A", "J"), edge("J", "B")},
       {"J"}},
      {"hanging off one card", {c("A"), c("J", K::junction)}, {edge("A", "J")}, {}},
      {"alone", {c("A"), c("J", K::junction)}, {}, {}},
      {"triangle without cards",
       {c("J1", K::junction), c("J2", K::junction), c("J3", K::junction)},
       {edge("J1", "J2"), edge("J2", "J3"), edge("J3", "J1")},
       {}},
      {"triangle between two cards",
       {c("A"), c("B"), c("J1", K::junction), c("J2", K::junction), c("J3", K::junction)},
       {edge("J1", "J2"), edge("J2", "J3"), edge("J3", "J1"), edge("A", "J1"), edge("B", "J3")},
       {"J1", "J2", "J3"}},
      {"story links only",
       {c("A"), c("J", K::junction), c("B")},
       {edge("A", "J", model::WorldBoardEdgeKind::story), edge("J", "B", model::WorldBoardEdgeKind::story)},
       {}},
      {"missing end and loop ignored, parallel counted once",
       {c("A"), c("J", K::junction), c("B")},
       {edge("A", "J"), edge("A", "J"), edge("J", "nowhere"), edge("J", "J"), edge("J", "B")},
       {"J"}},
      {"dead-end chain dropped with its junction",
       {c("A"), c("J", K::junction), c("K", K::junction), c("L", K::junction)},
       {edge("A", "J"), edge("J", "K"), edge("K", "L")},
       {}},
  };
  for (const Case& test : cases) {
    const auto live = live_board_junctions(test.cards, test.edges);
    // Copied into an ordered set, so the order in which the live junctions are returned doesn't
    // matter.
    EXPECT_EQ(std::set<std::string>(live.begin(), live.end()), test.live) << test.what;
  }
}

TEST(ReaderCanvasConnectors, RoutesOfEachKind) {
  const CanvasCard a = card("a", 0, 0, 100, 100), b = card("b", 300, 0, 100, 100);
  // With no ports given, the route runs between the facing sides: from the right side of "a" at x
  // 100 to the left side of "b" at x 300.
  CanvasConnector straight{std::nullopt, "a", "b", std::nullopt, WorldBoardEdgeRoute::straight, {}, {}};
  EXPECT_EQ(canvas_edge_route(a, b, straight), (Polyline{{100, 50}, {300, 50}}));
  CanvasConnector curved = straight;
  curved.route = WorldBoardEdgeRoute::curved;
  // The four points are a cubic curve: start, two handles, end. The gap is 200 and each handle
  // reaches 76, or 0.38 of it, from its end: 100 + 76 = 176 and 300 - 76 = 224.
  EXPECT_EQ(canvas_edge_route(a, b, curved), (Polyline{{100, 50}, {176, 50}, {224, 50}, {300, 50}}));
  // A bend of 30 moves both handles by 40 and leaves the ends alone. The middle of a cubic curve
  // follows its handles by three quarters, so the curve itself moves by 40 * 3/4 = 30.
  curved.bend = model::BoardPoint{30, 0};
  EXPECT_EQ(canvas_edge_route(a, b, curved), (Polyline{{100, 50}, {216, 50}, {264, 50}, {300, 50}}));

  // One above the other, bottom port to top port: seven points through the middle.
  const CanvasCard top = card("t", 0, 0, 100, 100), below = card("u", 0, 150, 100, 100);
  CanvasConnector elbow{std::nullopt,
                        "t",
                        "u",
                        std::nullopt,
                        WorldBoardEdgeRoute::elbow,
                        model::WorldBoardPort::bottom,
                        model::WorldBoardPort::top};
  // The gap is 50, and the stubs at both ports are only 1 long: y 101 and 149. The route crosses
  // over halfway, at y 125. Repeated points are kept, so the number of points stays seven.
  EXPECT_EQ(canvas_edge_route(top, below, elbow),
            (Polyline{{50, 100}, {50, 101}, {50, 101}, {50, 125}, {50, 149}, {50, 149}, {50, 150}}));
  // A span above 96 is offset by a quarter of it.
  const CanvasCard far_below = card("u", 0, 300, 100, 100);
  EXPECT_EQ(canvas_edge_route(top, far_below, elbow),
            (Polyline{{50, 100}, {50, 150}, {50, 150}, {50, 200}, {50, 250}, {50, 250}, {50, 300}}));
  // Right port to top port: five points.
  CanvasConnector turn = elbow;
  turn.from_port = model::WorldBoardPort::right;
  const CanvasCard aside = card("v", 300, 300, 100, 100);
  // The corner is reached through the middle of both distances: x 225 lies halfway between 100 and
  // 350, and y 175 halfway between 50 and 300.
  EXPECT_EQ(canvas_edge_route(top, aside, turn),
            (Polyline{{100, 50}, {225, 50}, {225, 175}, {350, 175}, {350, 300}}));
  // The handle is half a short distance and at most 180.
  curved.bend.reset();
  EXPECT_EQ(canvas_edge_route(a, card("n", 120, 0, 100, 100), curved),
            (Polyline{{100, 50}, {110, 50}, {110, 50}, {120, 50}}));
  EXPECT_EQ(canvas_edge_route(a, card("f", 1100, 0, 100, 100), curved),
            (Polyline{{100, 50}, {280, 50}, {920, 50}, {1100, 50}}));
}

TEST(ReaderCanvasConnectors, ColourContrastAndArrowheads) {
  CanvasConnector c{std::nullopt, "a", "b", model::WorldBoardEdgeAppearance{}, WorldBoardEdgeRoute::straight,
                    {},           {}};
  // Sets the tone on the shared connector, draws it and cuts out the colour. The 8 skips the
  // characters of the attribute up to its opening quote, and 7 is the length of a colour such as
  // "#285e9d".
  auto stroke = [&](model::EdgeTone tone, std::string_view paper) {
    c.appearance->tone = tone;
    const std::string svg = draw_canvas_edge(c, paper, {{0, 0}, {10, 0}});
    const auto at = svg.find("stroke=\"") + 8;
    return svg.substr(at, 7);
  };
  // The same tone is drawn dark on light paper and light on dark paper. On papers of middle
  // brightness, as in the last two cases, the line falls back to a dark neutral, even for the rose
  // tone.
  EXPECT_EQ(stroke(model::EdgeTone::blue, "#F4F2ED"), "#285e9d");
  EXPECT_EQ(stroke(model::EdgeTone::blue, "#1D2530"), "#96c5ff");
  EXPECT_EQ(stroke(model::EdgeTone::auto_, "#808080"), "#333333");
  EXPECT_EQ(stroke(model::EdgeTone::rose, "#C4A06A"), "#111111");
  // Luminance is taken from linear light, not from the raw channel: 128 of 255 is about half, but
  // its linear value is about 0.216.
  EXPECT_NEAR(color_luminance("#808080"), 0.2158605, 1e-6);
  // A colour name instead of a hex code yields 1, the value of the brightest paper.
  EXPECT_EQ(color_luminance("white"), 1);

  c.appearance = model::WorldBoardEdgeAppearance{model::EdgeArrows::end, model::EdgePattern::dashed,
                                                 model::EdgeTone::auto_, model::EdgeWeight::bold};
  // The last two points are equal, so the final segment has no direction. The arrowhead has to
  // take it from the last points that differ, here pointing right: the tip is at x 100 and the
  // base 24.5 behind it, 12.25 to either side.
  const std::string svg = draw_canvas_edge(c, "#F4F2ED", {{0, 0}, {100, 0}, {100, 0}});
  EXPECT_NE(svg.find("stroke-dasharray=\"8 5\""), std::string::npos);
  EXPECT_NE(svg.find("<polygon points=\"100,0 75.5,12.25 75.5,-12.25\" fill=\"#333333\"/>"),
            std::string::npos)
      << svg;

  // Without an appearance the connector is a plain grey line of width 2, whatever the paper, with
  // no dashes and no arrowhead.
  c.appearance.reset();
  EXPECT_EQ(draw_canvas_edge(c, "#F4F2ED", {{0, 0}, {10, 0}}),
            "<path d=\"M 0 0 L 10 0\" fill=\"none\" stroke=\"#777\" stroke-width=\"2\"/>");
}

TEST(ReaderBoardRoutes, ClearLinesStayAndBlockedOnesGoAround) {
  // The wall spans x 200 to 260 and y -200 to 300, right across the straight line from "a" to "b"
  // at y 50.
  const std::vector<CanvasCard> cards = {card("a", 0, 0, 100, 100), card("b", 400, 0, 100, 100),
                                         card("wall", 200, -200, 60, 500)};
  const RouteIndex index = build_route_index(cards, 20);
  const Polyline clear{{50, 100}, {50, 300}};
  // A line that hits nothing comes back unchanged, point for point.
  EXPECT_EQ(route_board_edge(index, clear, "a", "b", {0, 1}, {0, -1}), clear);
  const Polyline through{{100, 50}, {400, 50}};
  const auto routed = route_board_edge(index, through, "a", "b", {1, 0}, {-1, 0});
  ASSERT_TRUE(routed);
  // Leaves out the first segment and the last two, since the stubs start or end inside the grown
  // boxes of "a" and "b" themselves. The bound is written as a sum because subtracting from an
  // unsigned size could wrap.
  for (std::size_t k = 2; k + 2 < routed->size(); ++k)
    EXPECT_FALSE(route_segment_blocked(index, (*routed)[k - 1], (*routed)[k])) << k;
  // A connector from a card to itself gets no route.
  EXPECT_EQ(route_board_edge(index, through, "a", "a", {1, 0}, {-1, 0}), std::nullopt);

  // A segment along a grown border does not collide; shifted inward it does.
  EXPECT_FALSE(route_segment_blocked(index, {-20, -20}, {120, -20}));
  EXPECT_TRUE(route_segment_blocked(index, {-20, -19.5}, {120, -19.5}));

  // A target walled in by other cards' grown boxes has no route.
  const std::vector<CanvasCard> boxed = {card("a", 0, 0, 100, 100),     card("b", 500, 0, 100, 100),
                                         card("n", 440, -100, 220, 80), card("s", 440, 120, 220, 80),
                                         card("w", 420, -100, 60, 300), card("e", 620, -100, 60, 300)};
  // The target covers x 500 to 600 and y 0 to 100. Grown by 20, the four other boxes end exactly
  // at its sides: 480 + 20 = 500 on the left, 620 - 20 = 600 on the right, -20 + 20 = 0 above and
  // 120 - 20 = 100 below. No gap is left to come in through.
  EXPECT_EQ(route_board_edge(build_route_index(boxed, 20), {{100, 50}, {500, 50}}, "a", "b", {1, 0}, {-1, 0}),
            std::nullopt);
}

// On random boards, no routed connector passes through a card's box grown by the clearance:
// only its own first and last stubs lie inside its source's and target's boxes.
TEST(ReaderBoardRoutes, RandomBoardsNeverCrossACard) {
  // The fixed seed makes a failing board number repeatable on the same build.
  std::mt19937 random(20261220);
  std::uniform_real_distribution<double> place(0, 2000), size(40, 300);
  std::size_t routed_count = 0;
  for (int board = 0; board < 1000; ++board) {
    std::vector<CanvasCard> cards;
    // Gives 3 to 14 cards: the source, the target and at least one more that can be in the way.
    const int n = 3 + board % 12;
    for (int k = 0; k < n; ++k)
      cards.push_back(
          card("c" + std::to_string(k), place(random), place(random), size(random), size(random)));
    for (double clearance : {20.0, 10.0, 4.0}) {
      const RouteIndex index = build_route_index(cards, clearance);
      const CanvasCard& s = cards[0];
      const CanvasCard& t = cards[1];
      CanvasConnector c{std::nullopt, s.id, t.id, std::nullopt, WorldBoardEdgeRoute::elbow, {}, {}};
      const Polyline line = canvas_edge_route(s, t, c);
      const Point leave{line[1][0] - line[0][0], line[1][1] - line[0][1]};
      const Point enter{line.back()[0] - line[line.size() - 2][0], line.back()[1] - line[line.size() - 2][1]};
      const auto route = route_board_edge(index, line, s.id, t.id, leave, enter);
      // Boards with no route, or with a line that came back unchanged, are skipped here and not
      // counted.
      if (!route || *route == line) continue;
      ++routed_count;
      ASSERT_GE(route->size(), 2u);
      for (std::size_t k = 1; k < route->size(); ++k) {
        const Point a = (*route)[k - 1], b = (*route)[k];
        // The coordinates are compared exactly, so a segment that is off by even a rounding error
        // counts as slanted.
        EXPECT_TRUE(a[0] == b[0] || a[1] == b[1]) << "board " << board << " not orthogonal";
        // The source is exempt on the first segment only and the target on the last only. A route
        // that comes back through its own source later on still fails.
        const bool first = k == 1, last = k + 1 == route->size();
        // Checked on the cards themselves, apart from the router's index: the segment stays out
        // of every card's box grown by the clearance, but for the card it leaves or enters. A line
        // along a box's edge touches it: the edge is allowed a rounding error.
        for (const CanvasCard& other : cards) {
          if ((first && other.id == s.id) || (last && other.id == t.id)) continue;
          constexpr double kRounding = 1e-9;
          const double x0 = other.x - clearance + kRounding, x1 = other.x + other.w + clearance - kRounding;
          const double y0 = other.y - clearance + kRounding, y1 = other.y + other.h + clearance - kRounding;
          // Compares the segment's extent with the box on both axes. For segments parallel to an
          // axis this overlap is an exact crossing test; for slanted ones it would report too
          // much.
          const bool crosses = std::max(a[0], b[0]) > x0 && std::min(a[0], b[0]) < x1 &&
                               std::max(a[1], b[1]) > y0 && std::min(a[1], b[1]) < y1;
          EXPECT_FALSE(crosses) << "board " << board << " clearance " << clearance << " segment " << k
                                << " crosses " << other.id;
        }
      }
    }
  }
  // There are 3,000 tries, 1,000 boards with three clearances each. Without this lower bound a
  // router that never found a detour would pass.
  EXPECT_GT(routed_count, 200u);  // the property was exercised, not skipped
}

}  // namespace
}  // namespace sorvel::exporting::world_reader::art
