#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

// Starting a series World (new, copied or promoted from a member book) and restoring a promoted
// book's original World, with the summary that lets the restore be offered.
void register_world_promotion_commands(app::AppContext& app);

}  // namespace sorvel::commands
