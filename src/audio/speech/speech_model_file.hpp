// The speech pack: the whisper.cpp base model in "~/.sorvel/speech/ggml-base.bin", valid only as a
// regular file of the exact size and SHA-256 digest of the build. It is verified and read
// whole before every transcription, and installed by a speech job that downloads it beside the
// old file and moves it into place only after both checks passed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "src/audio/speech/speech_job_slot.hpp"
#include "src/audio/speech/speech_settings.hpp"

namespace sorvel::audio {

inline constexpr const char* kSpeechModelFile = "ggml-base.bin";

inline constexpr std::string_view kSpeechFolderUnavailable = "The private app folder is unavailable.";
inline constexpr std::string_view kSpeechPackMissing = "Download the local speech pack first.";
inline constexpr std::string_view kSpeechFolderNotLocal = "The speech pack folder must be a local directory.";
inline constexpr std::string_view kSpeechPackIncomplete = "The speech pack is incomplete. Download it again.";
inline constexpr std::string_view kSpeechPackDamaged =
    "The speech pack failed its integrity check. Download it again.";
inline constexpr std::string_view kSpeechPackUnreachable =
    "The speech pack could not be downloaded. Check your connection and try again.";
inline constexpr std::string_view kSpeechPackUnexpected =
    "The speech pack server returned an unexpected file. Nothing was installed.";
inline constexpr std::string_view kSpeechPackDownloadDamaged =
    "The speech pack failed its integrity check. Nothing was installed.";
inline constexpr std::string_view kLocalSpeechOff =
    "Local transcription is turned off on this device. Nothing was downloaded or transcribed.";

// The size and digest a model file must have: the build's constants, unless a test names its own.
struct SpeechModelCheck {
  std::uint64_t bytes = SPEECH_MODEL_BYTES;
  std::string sha256 = SPEECH_MODEL_SHA256;
};

// Where the install fetches the model, and what it must be.
struct SpeechModelSource {
  std::string url = SPEECH_MODEL_URL;
  SpeechModelCheck check;
  std::string certificate_file;  // empty: the system's certificates
};

Result<std::filesystem::path> speech_pack_dir();
Result<void> check_speech_pack_dir(const std::filesystem::path& folder);

// The whole verified model; stops with the cancellation text when the job is cancelled.
Result<std::vector<std::uint8_t>> load_speech_model(const std::filesystem::path& folder,
                                                    SpeechJobControl& control, const SpeechModelCheck& check);

struct SpeechPackStatus {
  bool supported = true;
  bool enabled = false;
  bool ready = false;
  std::uint64_t bytes = SPEECH_MODEL_BYTES;
  bool operator==(const SpeechPackStatus&) const = default;
};
SORVEL_JSON_RECORD(SpeechPackStatus);
// `bytes` is always the build's model size, whatever `check` the file is verified against.
SpeechPackStatus read_speech_pack_status(bool enabled, const SpeechModelCheck& check);

// Downloads and installs the model as the job `id`, then ends the job.
void install_speech_pack(const std::filesystem::path& folder, const std::string& id,
                         const SpeechJobHandle& control, const SpeechModelSource& source);

}  // namespace sorvel::audio
