// The names and recurring terms of the book the editor holds.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_context_pack_commands(app::AppContext& app);

}  // namespace sorvel::commands
