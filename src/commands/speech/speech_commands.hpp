// Local speech work and local models: the speech job commands, the speech pack, the transcription
// of a World voice note, and the optional language-model file.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_speech_commands(app::AppContext& app);
void register_ai_model_commands(app::AppContext& app);

// The device's switch for local AI work (`aiEnabled` of the application settings; off when the
// settings cannot be read).
bool local_transcription_enabled();

}  // namespace sorvel::commands
