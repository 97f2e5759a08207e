/*
 * Checks group nesting with a depth-first walk started afresh from each group, so a cycle is found
 * wherever it lies.
 */
#include "src/domain/world_board_groups/world_board_groups.hpp"

namespace sorvel::domain {

namespace {
constexpr int kMaxGroupDepth = 64;
}  // namespace

bool walk_board_group(std::string_view id, const BoardGroupMap& by_id,
                      std::unordered_set<std::string_view>& path, int depth) {
  if (depth > kMaxGroupDepth) return false;
  if (!path.insert(id).second) return false;
  auto group = by_id.find(id);
  if (group == by_id.end()) return false;  // every member names a group once the membership is checked
  for (const std::string& inner : group->second->group_ids) {
    if (!walk_board_group(inner, by_id, path, depth + 1)) return false;
  }
  // Taking the id off again lets two members hold the same inner group; only meeting it on one way
  // down is a cycle. A failed walk skips this, but each start has its own set.
  path.erase(id);
  return true;
}

bool board_group_nesting_is_valid(const std::vector<model::WorldBoardGroup>& groups,
                                  const BoardGroupMap& by_id) {
  for (const model::WorldBoardGroup& group : groups) {
    std::unordered_set<std::string_view> path;
    if (!walk_board_group(group.id, by_id, path, 0)) return false;
  }
  return true;
}

}  // namespace sorvel::domain
