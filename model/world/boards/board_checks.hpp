// The checks every board passes as soon as it is read, on every road (and the content of each
// saved moment, taken as a board of its own): its canvas rooms, map cards, strokes, cards and
// links, and groups, in that order; the first refusal's message refuses the World.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/result.hpp"
#include "model/world/boards/board_records.hpp"
#include "model/world/boards/world_board_strokes.hpp"

namespace sorvel::model {

inline constexpr std::string_view kCanvasMapCardsRefused =
    "Canvas map cards need a bounded image card and a valid map document ID.";
inline constexpr std::string_view kCanvasJunctionsRefused =
    "Canvas junctions cannot contain card content or bindings.";
inline constexpr std::string_view kStoryLinksRefused = "Story links must connect cards, not junctions.";
inline constexpr std::string_view kCanvasBendsRefused =
    "Canvas connector bends must use finite board coordinates.";
inline constexpr std::string_view kCanvasShapesRefused = "Canvas shapes must be note cards.";
inline constexpr std::string_view kCanvasGroupsRefused =
    "Canvas groups must have valid geometry and unique, acyclic membership.";

// All the checks of one board, in order.
Result<void> validate_canvas_board(const WorldBoard& board);

// Cards that show a map document: image cards without a picture of their own, a map id that is
// not blank and at most 256 characters, a bounded place, size (0 to 1200) and turn (±360).
Result<void> check_canvas_map_cards(const WorldBoard& board);

// Junctions carry nothing, story links avoid junctions, bends stay on the board, only notes
// have a shape.
Result<void> check_board_cards_and_connectors(const WorldBoard& board);

// The one sentence every group failure answers with.
std::string canvas_group_error();

// Groups: at most 4096, unique ids apart from the cards', named, placed on the board, each card
// and each group in at most one group, no cycle and no line deeper than 64 below a group.
Result<void> check_canvas_groups(const WorldBoard& board);

}  // namespace sorvel::model
