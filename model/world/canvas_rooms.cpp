/*
 * Refuses boards whose parent links form a loop or run too deep, by indexing the boards and
 * walking upward from each one.
 */
#include "model/world/canvas_rooms.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace sorvel::model {

namespace {

constexpr std::size_t kMaxChain = 65;

const std::string* parent_of(const json::Value& board) {
  const json::Value& parent = board["experience"]["parentBoardId"];
  return parent.is_string() ? &parent.as_string() : nullptr;
}

}  // namespace

Result<void> check_canvas_room_nesting(const std::vector<json::Value>& boards) {
  std::unordered_map<std::string_view, const json::Value*> by_id;
  for (const json::Value& b : boards) {
    if (b["id"].is_string()) by_id.insert_or_assign(std::string_view(b["id"].as_string()), &b);
  }
  for (const json::Value& board : boards) {
    // The starting board is counted too, so a board that is its own parent is caught at the first
    // step.
    std::unordered_set<const json::Value*> met{&board};
    const json::Value* at = &board;
    while (const std::string* parent = parent_of(*at)) {
      auto next = by_id.find(*parent);
      if (next == by_id.end()) break;
      at = next->second;
      // The insert runs first and adds the new board to the count: 65 boards pass, the 66th is
      // refused.
      if (!met.insert(at).second || met.size() > kMaxChain) return make_error(std::string(kCanvasRoomNestingRefused));
    }
  }
  return {};
}

}  // namespace sorvel::model
