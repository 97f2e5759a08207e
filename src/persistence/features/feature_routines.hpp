// Two small routines that other features call: the boxes of a World board's rotated nodes
// (for sizing a board picture), and the reader of a bible source's kind.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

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
                               const std::map<std::string, BoardRect>& group_frames,
                               std::vector<BoardRect>& out) {
  for (const Node& node : nodes)
    out.push_back(rotated_node_box(node.x, node.y, node.w, node.h, node.rotation));
  for (const auto& [id, frame] : group_frames) out.push_back(frame);
}

enum class BibleSourceKind : std::uint8_t { Entry, System, Chronology, Relation, Map, Board, Scene };

// Exactly one of "entry", "system", "chronology", "relation", "map", "board", "scene" (case
// counts); anything else fails with the JSON reader's unknown-variant message.
Result<BibleSourceKind> bible_source_kind_from_name(std::string_view name);

}  // namespace sorvel::persistence
