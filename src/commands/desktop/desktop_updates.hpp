// The self-update commands: `desktop_update_check`, `desktop_update_download` and
// `desktop_update_install` (`desktop_update_supported` is answered inside the dispatcher
// through AppContext::update_supported, which register_desktop_update_state sets).
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

// Registers UpdateState (empty, one permit) and the support test. Start-up calls it
// after the single-instance guard (StartupOptions::register_update_state).
void register_desktop_update_state(app::AppContext& app);

void register_desktop_update_commands(app::AppContext& app);

// After the event loop has ended with the restart code (a successful install), starts
// the updated program in place of this process with the same arguments. Answers only
// when that fails (the caller then exits as usual).
void restart_after_update(int argc, char** argv);

}  // namespace sorvel::commands
