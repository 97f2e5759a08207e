#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_hyphenation_commands(app::AppContext& app);

}  // namespace sorvel::commands
