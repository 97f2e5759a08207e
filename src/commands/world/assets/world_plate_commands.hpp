// Plates, pictures and design files made from a World in the window and stored by the back end.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_plate_commands(app::AppContext& app);

}  // namespace sorvel::commands
