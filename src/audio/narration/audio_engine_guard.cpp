#include "src/audio/narration/audio_engine_guard.hpp"

#include <algorithm>
#include <cctype>

namespace sorvel::audio {

std::string audio_engine_failure(std::string_view action) {
  return "Sorvel could not " + std::string(action) +
         ": something went wrong inside the audio engine. Your recording has not been changed.";
}

std::string friendly_audio_error(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  std::string trimmed =
      first == std::string_view::npos
          ? std::string()
          : std::string(text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1));
  std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (trimmed == "not implemented")
    return "Sorvel cannot open that kind of audio file. WAV, MP3, FLAC, M4A and AAC all work.";
  return std::string(text);
}

}  // namespace sorvel::audio
