/*
 * Returns a ground or a look by value, so the caller owns a separate object.
 */
#include "model/world/boards/room_parts.hpp"

namespace sorvel::model {

WorldBoardGround copy_world_board_ground(const WorldBoardGround& ground) { return ground; }
BoardVisualIdentity copy_board_visual_identity(const BoardVisualIdentity& identity) { return identity; }

}  // namespace sorvel::model
