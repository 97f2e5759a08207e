// The transcription of a World entry's voice note as a speech job: the model is verified and
// read, the note decoded to 16 kHz mono, the local speech engine run through the bridge with 4
// threads on the CPU, and its segments checked into the transcript the author reviews. Nothing
// here writes the World, the note or the speech pack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/audio/speech/speech_job_slot.hpp"
#include "src/audio/speech/speech_model_file.hpp"

namespace sorvel::audio {

inline constexpr std::string_view kUnsupportedSpeechRequest =
    "Choose a supported spoken language and a short list of names.";
inline constexpr std::string_view kInvalidTranscript =
    "The recognizer returned an invalid transcript. Your original is unchanged.";
inline constexpr std::string_view kSpeechEngineFailedText =
    "The local speech engine could not process this recording.";
inline constexpr std::string_view kSpeechTaskStopped =
    "The local speech task stopped unexpectedly. Your recording is unchanged.";

struct TranscriptionRequest {
  std::filesystem::path speech_folder;
  std::filesystem::path world_file;
  std::string asset;
  std::string language;
  std::string vocabulary;
  SpeechModelCheck model_check;
};

bool is_speech_language(std::string_view code);

void run_transcription_job(const std::string& id, const TranscriptionRequest& request,
                           const SpeechJobHandle& control);
Result<SpeechTranscript> transcribe_voice_asset(const TranscriptionRequest& request,
                                                const SpeechJobHandle& control);
Result<SpeechTranscript> check_transcription_request(std::span<const std::uint8_t> model,
                                                     std::span<const float> samples,
                                                     std::string_view language, std::string_view vocabulary,
                                                     const SpeechJobHandle& control);
Result<std::vector<RawSpeechSegment>> run_speech_engine(std::span<const std::uint8_t> model,
                                                        std::span<const float> samples,
                                                        std::string_view language,
                                                        std::string_view vocabulary,
                                                        SpeechJobControl& control);

}  // namespace sorvel::audio
