/*
 * Judges a board as a whole and refuses it at the first broken rule, with a message that names the
 * kind of rule but not the node, edge or group at fault. validate_canvas_board runs the checks in
 * a fixed order, and each can also be called alone. They only read the board; the sets and maps
 * they build hold views and pointers into it, so it must stay unchanged during a call.
 */
#include "model/world/boards/board_checks.hpp"

#include <cmath>
#include <set>
#include <string>
#include <unordered_set>

#include "model/story/utf.hpp"
#include "model/world/boards/world_board_strokes.hpp"
#include "src/domain/canvas_room_checks/canvas_room_checks.hpp"
#include "src/domain/world_board_groups/world_board_groups.hpp"

namespace sorvel::model {

namespace {

constexpr std::size_t kMaxGroups = 4096;
constexpr std::size_t kMaxNoteLength = 10'000;
constexpr std::size_t kMaxMapIdLength = 256;

Result<void> refuse(std::string_view message) { return make_error(std::string(message)); }

// The caller must have seen that `studio_map_id` is set, as it is dereferenced at once.
bool map_card_ok(const WorldBoardNode& node) {
  const std::string& map_id = *node.studio_map_id;
  if (node.kind != WorldBoardNodeKind::image || utf::is_blank(map_id) ||
      utf::character_count(map_id) > kMaxMapIdLength)
    return false;
  if (!node.image.empty() || !is_on_board(node.x) || !is_on_board(node.y)) return false;
  // A missing size passes. A given one must be above 0 and at most 1200, so 1200 passes and 0 does
  // not; NaN fails both comparisons.
  auto size_ok = [](const std::optional<double>& s) { return !s || (*s > 0 && *s <= 1200); };
  if (!size_ok(node.w) || !size_ok(node.h)) return false;
  return !node.rotation || (std::isfinite(*node.rotation) && std::fabs(*node.rotation) <= 360);
}

bool junction_is_empty(const WorldBoardNode& n) {
  if (!n.text.empty() || !n.caption.empty() || !n.entity_id.empty() || !n.image.empty() || !n.frame.empty() ||
      !n.sampled_from.empty() || !n.palette.empty() || n.binding || n.studio_map_id || n.shape)
    return false;
  // An experience may be present as long as it carries no crop, board or profile.
  return !n.experience || (!n.experience->crop && !n.experience->board_id && !n.experience->profile_id);
}

}  // namespace

Result<void> check_canvas_map_cards(const WorldBoard& board) {
  for (const WorldBoardNode& node : board.nodes) {
    if (node.studio_map_id && !map_card_ok(node)) return refuse(kCanvasMapCardsRefused);
  }
  return {};
}

Result<void> check_board_cards_and_connectors(const WorldBoard& board) {
  // Ordered: each end of a story link is looked up by comparison, never by a hash of the id.
  std::set<std::string_view> junctions;
  for (const WorldBoardNode& node : board.nodes) {
    if (node.kind != WorldBoardNodeKind::junction) continue;
    if (!junction_is_empty(node)) return refuse(kCanvasJunctionsRefused);
    junctions.insert(node.id);
  }
  // The set had to be filled from all nodes first, as an edge may name any of them. Without
  // junctions the edges need no look.
  if (!junctions.empty()) {
    for (const WorldBoardEdge& edge : board.edges) {
      if (edge.kind == WorldBoardEdgeKind::story &&
          (junctions.contains(edge.from) || junctions.contains(edge.to)))
        return refuse(kStoryLinksRefused);
    }
  }
  for (const WorldBoardEdge& edge : board.edges) {
    if (edge.bend && (!is_on_board((*edge.bend)[0]) || !is_on_board((*edge.bend)[1])))
      return refuse(kCanvasBendsRefused);
  }
  for (const WorldBoardNode& node : board.nodes) {
    // A junction with a shape never gets this far: it was already refused above as not empty.
    if (node.shape && node.kind != WorldBoardNodeKind::note) return refuse(kCanvasShapesRefused);
  }
  return {};
}

std::string canvas_group_error() { return std::string(kCanvasGroupsRefused); }

Result<void> check_canvas_groups(const WorldBoard& board) {
  // Without groups nothing below runs, so repeated node identifiers are refused only on a board
  // that has groups.
  if (board.groups.empty()) return {};
  if (board.groups.size() > kMaxGroups) return make_error(canvas_group_error());
  std::unordered_map<std::string_view, const WorldBoardNode*> nodes;
  for (const WorldBoardNode& n : board.nodes) {
    if (!nodes.emplace(n.id, &n).second) return make_error(canvas_group_error());
  }
  // Filled before any group is judged, because a group may name one that stands later in the list.
  domain::BoardGroupMap groups;
  for (const WorldBoardGroup& g : board.groups) {
    if (!groups.emplace(g.id, &g).second) return make_error(canvas_group_error());
  }
  // Both sets span all groups: a node or group listed twice is refused, whether within one group
  // or across two.
  std::unordered_set<std::string_view> grouped_nodes;
  std::unordered_set<std::string_view> grouped_groups;
  for (const WorldBoardGroup& g : board.groups) {
    if (g.id.empty() || nodes.contains(g.id) || !is_board_name(g.name))
      return make_error(canvas_group_error());
    if (utf::character_count(g.note) > kMaxNoteLength || !is_on_board(g.x) || !is_on_board(g.y))
      return make_error(canvas_group_error());
    for (const std::string& id : g.node_ids) {
      auto node = nodes.find(id);
      if (node == nodes.end() || !grouped_nodes.insert(id).second) return make_error(canvas_group_error());
      if (!is_on_board(node->second->x) || !is_on_board(node->second->y))
        return make_error(canvas_group_error());
    }
    // Two groups naming each other pass this loop, each being named once; the nesting is judged as
    // a whole afterwards.
    for (const std::string& id : g.group_ids) {
      if (!groups.contains(id) || !grouped_groups.insert(id).second) return make_error(canvas_group_error());
    }
  }
  if (!domain::board_group_nesting_is_valid(board.groups, groups)) return make_error(canvas_group_error());
  return {};
}

Result<void> validate_canvas_board(const WorldBoard& board) {
  // The order decides which message a board with several faults gets.
  for (auto check : {&domain::validate_canvas_rooms, &check_canvas_map_cards, &check_board_strokes,
                     &check_board_cards_and_connectors, &check_canvas_groups}) {
    if (Result<void> r = check(board); !r) return r;
  }
  return {};
}

}  // namespace sorvel::model
