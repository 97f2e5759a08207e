// Which junction dots of a board are worth drawing: those on a route of reference connectors
// between two real cards (the union of the paths between non-junction cards in the block-cut
// tree of the board's connector graph). Dangling and isolated junctions are dropped.
#pragma once

#include <set>
#include <string_view>
#include <vector>

#include "model/world/boards/board_records.hpp"
#include "src/export/world_reader/canvas/world_reader_canvas.hpp"

namespace sorvel::exporting::world_reader::art {

std::set<std::string_view> live_board_junctions(const std::vector<CanvasCard>& cards,
                                                const std::vector<model::WorldBoardEdge>& edges);

}  // namespace sorvel::exporting::world_reader::art
