// 3-D reference models of World entries: the model the author picked, stored beside the World.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_model_commands(app::AppContext& app);

}  // namespace sorvel::commands
