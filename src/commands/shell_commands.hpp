// The shell's own commands: exit guard, the commands answered inside the dispatcher,
// the synchronous arms, native desktop state and dialogs, the mobile commands' desktop
// answers, the book folder, typewriter and print-bridge commands.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_shell_commands(app::AppContext& app);

}  // namespace sorvel::commands
