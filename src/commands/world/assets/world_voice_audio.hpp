// The audio of World voice memos: store a recording, read one back for playback, export one.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_voice_audio_commands(app::AppContext& app);

}  // namespace sorvel::commands
