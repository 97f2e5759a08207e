// The commands that open, save and create a World and find the World of a book or a series.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_store_commands(app::AppContext& app);

}  // namespace sorvel::commands
