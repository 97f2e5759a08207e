// The companion book commands: prepare a companion (or its rebuild) for review, commit the
// reviewed preparation, or discard it.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_companion_commands(app::AppContext& app);

}  // namespace sorvel::commands
