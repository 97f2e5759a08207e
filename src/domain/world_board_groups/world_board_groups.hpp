// The nesting of a board's groups along `groupIds`: from every group, no group met twice on the
// walk's path and no group more than 64 levels below the one the walk started from. The board
// check has made sure beforehand that ids are unique and every member names a group.
#pragma once

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/world/boards/board_records.hpp"

namespace sorvel::domain {

using BoardGroupMap = std::unordered_map<std::string_view, const model::WorldBoardGroup*>;

bool board_group_nesting_is_valid(const std::vector<model::WorldBoardGroup>& groups,
                                  const BoardGroupMap& by_id);

// One step of the walk: the group `id` at `depth` below the starting group, `path` the ids on the
// way down to it.
bool walk_board_group(std::string_view id, const BoardGroupMap& by_id,
                      std::unordered_set<std::string_view>& path, int depth);

}  // namespace sorvel::domain
