// The portable World folder: its export (review, then write) and replacing the World with a
// portable folder or an outside source (review, then import).
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_portable_commands(app::AppContext& app);

}  // namespace sorvel::commands
