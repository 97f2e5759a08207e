#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

// The independent copy of entries from one World into another: review, apply, resolve, undo.
void register_world_copy_commands(app::AppContext& app);

}  // namespace sorvel::commands
