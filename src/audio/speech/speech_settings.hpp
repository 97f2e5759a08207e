// The speech pack's build constants, and where the local language model comes from: the per-user
// file "speech-settings.json" in the application data folder names the model repository's host
// and, for a private mirror, the certificates to trust. Every key may be left out; a missing or
// unusable file gives the defaults. The speech pack's address, size and digest are never taken
// from it.
#pragma once

#include <cstdint>
#include <string>

#include "json/record.hpp"

namespace sorvel::audio {

inline constexpr const char* kSpeechSettingsFile = "speech-settings.json";

// The published whisper.cpp base model: its address, exact size and SHA-256 digest.
inline constexpr const char* SPEECH_MODEL_URL =
    "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin";
inline constexpr std::uint64_t SPEECH_MODEL_BYTES = 147'951'465;
inline constexpr const char* SPEECH_MODEL_SHA256 =
    "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe";
inline constexpr const char* kLanguageModelHost = "https://huggingface.co";

struct SpeechDownloadSettings {
  std::string language_model_host = kLanguageModelHost;
  // Certificates trusted in place of the system's (a private mirror); empty: the system's.
  std::string certificate_file;
  bool operator==(const SpeechDownloadSettings&) const = default;
};
SORVEL_JSON_RECORD(SpeechDownloadSettings);

SpeechDownloadSettings read_speech_settings();

}  // namespace sorvel::audio
