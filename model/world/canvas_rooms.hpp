// The check of a World's boards as canvas rooms: the rooms' parent links together. The boards
// are held as the JSON values they are until the boards family declares them.
#pragma once

#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model {

inline constexpr std::string_view kCanvasRoomNestingRefused =
    "Canvas rooms cannot contain a parent cycle or more than 64 nested rooms.";

// For each board in list order, the walk up its parents (`experience.parentBoardId`, a board
// of the list by its `id`, a repeated id meaning the later board) meets no board twice and no
// more than 65 boards (a room and 64 ancestors); a parent naming no board ends the walk.
Result<void> check_canvas_room_nesting(const std::vector<json::Value>& boards);

}  // namespace sorvel::model
