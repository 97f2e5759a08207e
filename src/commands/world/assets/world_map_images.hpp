// Pictures of a World's maps and entries, kept in the World's images folder.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_map_image_commands(app::AppContext& app);

}  // namespace sorvel::commands
