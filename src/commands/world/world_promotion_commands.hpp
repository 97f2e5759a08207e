#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

// The original World a promotion kept for its book: its summary, so that a restore can be offered.
void register_world_promotion_commands(app::AppContext& app);

}  // namespace sorvel::commands
