// The narration studio's commands: the book's narration record and settings, its narration
// scripts, and the takes (import, master, check against the audiobook requirements).
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_narration_commands(app::AppContext& app);
void register_pronunciation_commands(app::AppContext& app);
void register_audiobook_commands(app::AppContext& app);

}  // namespace sorvel::commands
