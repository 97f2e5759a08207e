/*
 * Gives a fixed sentence for a device that is gone and drops error.text there; other kinds append
 * it.
 */
#include "src/audio/capture/capture_stream_error.hpp"

namespace sorvel::audio {

std::string capture_stream_error_message(const InputError& error) {
  if (error.kind == InputError::Kind::NotAvailable) return "The microphone was disconnected, so recording stopped.";
  return "The microphone stopped: A backend-specific error has occurred: " + error.text;
}

}  // namespace sorvel::audio
