#include "src/audio/narration/audio_engine_guard.hpp"

#include <algorithm>

#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::audio {

std::string audio_engine_failure(std::string_view action) {
  return "Sorvel could not " + std::string(action) +
         ": something went wrong inside the audio engine. Your recording has not been changed.";
}

std::string friendly_audio_error(std::string_view text) {
  std::string trimmed = persistence::trim_unicode_space(std::string(text));
  // ASCII letters only, whatever the user's locale (a Turkish one keeps "I" as it is).
  std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (trimmed == "not implemented")
    return "Sorvel cannot open that kind of audio file. WAV, MP3, FLAC, M4A and AAC all work.";
  return std::string(text);
}

}  // namespace sorvel::audio
