// What a microphone stream error leaves on the recording: the words the narration takes and
// the World voice notes report once the input stream has failed.
#pragma once

#include <string>

#include "src/audio/capture/audio_input.hpp"

namespace sorvel::audio {

// A device that is gone gives "The microphone was disconnected, so recording stopped."; any
// other failure "The microphone stopped: A backend-specific error has occurred: " and the
// device layer's description.
std::string capture_stream_error_message(const InputError& error);

}  // namespace sorvel::audio
