// The reading room: a plain reading copy of the book to share, and readers' evidence placed back
// onto the manuscript.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_reading_room_commands(app::AppContext& app);

}  // namespace sorvel::commands
