// The entry merge and deletion commands: read, prepare, apply, history and undo, each behind the
// editing-session guard and with the series registry of the per-user folder.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_entry_change_commands(app::AppContext& app);

}  // namespace sorvel::commands
