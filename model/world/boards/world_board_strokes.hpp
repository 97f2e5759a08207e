// The stroke check of a board: how many freehand strokes and points it may hold and the form of
// each stroke. It changes nothing; a failure is the one sentence below.
#pragma once

#include <string_view>

#include "json/result.hpp"
#include "model/world/boards/board_records.hpp"

namespace sorvel::model {

inline constexpr std::string_view kCanvasStrokesRefused =
    "Canvas strokes need unique IDs, names, hexadecimal colors, widths from 0.5 to 64, and bounded finite "
    "points.";

// Finite, and at most 1,000,000,000 from the origin: a place on a board.
bool is_on_board(double v);

// Not blank (Unicode white space) and at most 200 characters: the name of a stroke or a group.
bool is_board_name(std::string_view name);

// At most 4096 strokes and 262,144 points in all; each stroke a unique id, a name of 1 to 200
// characters, a colour "#rrggbb", a width from 0.5 to 64 and 1 to 4096 bounded points.
Result<void> check_board_strokes(const WorldBoard& board);

}  // namespace sorvel::model
