// The checks of boards as canvas rooms: each board's room layer (its node settings, scene, look
// and saved moments) as the board is read, and the rooms' parent links over the whole list.
#pragma once

#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/world/boards/board_records.hpp"

namespace sorvel::domain {

using model::WorldBoard;

inline constexpr std::string_view kCanvasRoomsRefused =
    "Canvas rooms, visual identities and moments must have valid references and bounded settings.";
inline constexpr std::string_view kCanvasRoomNestingRefused =
    "Canvas rooms cannot contain a parent cycle or more than 64 nested rooms.";

// Exactly "#" and six hexadecimal digits, either case.
bool is_hex_color(std::string_view text);

// The room layer of one board; a moment is checked as a board of its own, and its board's
// refusal is passed on unchanged.
Result<void> validate_canvas_rooms(const WorldBoard& board);

// For each board, the walk up its parents (a repeated board id meaning the later board) meets no
// board twice and no more than 65 boards (a room and 64 ancestors); a parent naming no board ends
// the walk.
bool canvas_room_nesting_is_valid(const std::vector<WorldBoard>& boards);
Result<void> check_canvas_room_nesting(const std::vector<WorldBoard>& boards);

}  // namespace sorvel::domain
