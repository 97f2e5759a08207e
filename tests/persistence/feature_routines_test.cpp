/*
 * Checks the boxes that enclose board items: collect_board_item_bounds appends one box for each
 * node, turned about its centre, and then the group frames. The expected boxes are worked out by
 * hand and compared within 1e-9, because the rotation goes through floating point.
 */
#include "src/persistence/features/feature_routines.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvel::persistence {
namespace {

struct Node {
  double x, y, w, h, rotation;
};

void expect_box(const BoardRect& box, double x, double y, double w, double h) {
  EXPECT_NEAR(box.x, x, 1e-9);
  EXPECT_NEAR(box.y, y, 1e-9);
  EXPECT_NEAR(box.width, w, 1e-9);
  EXPECT_NEAR(box.height, h, 1e-9);
}

TEST(BoardItemBounds, RotatedNodesThenGroupFramesInIdentifierOrder) {
  const Node nodes[] = {{3, 4, 100, 50, 0},
                        {0, 0, 100, 50, 90},
                        {0, 0, 100, 50, -90},
                        {0, 0, 100, 50, 270},
                        {0, 0, 10, 10, 45}};
  // Group "b" is listed first, but the map orders by key, so "a" follows the five nodes and "b"
  // comes last, seven boxes in all.
  std::map<std::string, BoardRect, std::less<>> groups{{"b", {1, 2, 3, 4}}, {"a", {5, 6, 7, 8}}};
  std::vector<BoardRect> out;
  collect_board_item_bounds<Node>(nodes, groups, out);
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0].width, 100.0);  // no rotation: exactly the node
  EXPECT_EQ(out[0].height, 50.0);
  expect_box(out[0], 3, 4, 100, 50);
  // A quarter turn about the centre (50, 25) swaps the sides to 50 by 100, so the corner is (50 -
  // 25, 25 - 50) = (25, -25).
  for (int i = 1; i <= 3; ++i) expect_box(out[i], 25, -25, 50, 100);
  const double side = 10 * std::sqrt(2.0);
  expect_box(out[4], 5 - side / 2, 5 - side / 2, side, side);
  expect_box(out[5], 5, 6, 7, 8);
  expect_box(out[6], 1, 2, 3, 4);
  auto a = rotated_node_box(1, 2, 30, 20, 30), b = rotated_node_box(1, 2, 30, 20, -30),
       c = rotated_node_box(1, 2, 30, 20, 390);
  expect_box(b, a.x, a.y, a.width, a.height);
  expect_box(c, a.x, a.y, a.width, a.height);

  out.clear();
  collect_board_item_bounds<Node>({}, {}, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace sorvel::persistence
