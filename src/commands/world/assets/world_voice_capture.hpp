// The commands that record voice notes on a World entry and handle the entry's drafts.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_voice_capture_commands(app::AppContext& app);

}  // namespace sorvel::commands
