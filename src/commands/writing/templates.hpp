// Section templates kept in the per-user folder.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_templates_commands(app::AppContext& app);

}  // namespace sorvel::commands
