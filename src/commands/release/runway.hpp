// A book's launch plan.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_runway_commands(app::AppContext& app);

}  // namespace sorvel::commands
