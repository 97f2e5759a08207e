// The one list of every feature's command registration, called by start-up.
#pragma once

#include "src/app/app_context.hpp"
#include "src/app/lifecycle/startup.hpp"

namespace sorvel::commands {

// Attaches every built feature's handlers; a command left out answers
// "`NAME` is not available in this build.".
void register_all_commands(app::AppContext& app);

// Start-up options of the program: the update state and every feature's handlers.
app::StartupOptions program_startup_options();

}  // namespace sorvel::commands
