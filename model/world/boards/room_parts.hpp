// The parts of a canvas room that the board model owns: the ambience address a room may name and
// the copies of a moment's ground and look.
#pragma once

#include <string_view>

#include "model/world/boards/board_records.hpp"

namespace sorvel::model {

// An ambience address a room may name: at most 2048 bytes, an absolute URL by the WHATWG rules
// (ambience_url.cpp), "https", a host, and neither user name nor password. Any https host is
// accepted: the address is only stored, and nothing is ever fetched from it without the
// author's action.
bool is_allowed_ambience_url(std::string_view text);

// Deep copies of a moment's ground and look, for the board built from the moment.
WorldBoardGround copy_world_board_ground(const WorldBoardGround& ground);
BoardVisualIdentity copy_board_visual_identity(const BoardVisualIdentity& identity);

}  // namespace sorvel::model
