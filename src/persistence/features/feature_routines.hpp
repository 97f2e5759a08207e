// The boxes of a World board's rotated nodes and group frames, from which the World reader sizes
// a board's picture. (The reader of a bible source's kind is `model::bible_source_kind_from_name`.)
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace sorvel::persistence {

struct BoardRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The axis-aligned box of a w x h node with its top-left corner at (x, y) before rotation, turned
// about its centre by `rotation_degrees`.
BoardRect rotated_node_box(double x, double y, double w, double h, double rotation_degrees);

// Appends one box per node, in node order, then every group frame in identifier order. `Node`
// needs the members x, y, w, h and rotation (a laid-out board node).
template <class Node>
void collect_board_item_bounds(std::span<const Node> nodes,
                               const std::map<std::string, BoardRect, std::less<>>& group_frames,
                               std::vector<BoardRect>& out) {
  for (const Node& node : nodes)
    out.push_back(rotated_node_box(node.x, node.y, node.w, node.h, node.rotation));
  for (const auto& [id, frame] : group_frames) out.push_back(frame);
}

}  // namespace sorvel::persistence
