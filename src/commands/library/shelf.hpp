// The shelf's view of each book: its export status and its counts.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_shelf_commands(app::AppContext& app);

}  // namespace sorvel::commands
