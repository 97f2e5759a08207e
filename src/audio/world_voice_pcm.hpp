// A World voice memo decoded for the speech engine: one channel of floats at 16,000 samples a
// second, each within -1 to 1. The recording passes the same checks as when it was attached
// (persistence/voice/voice_assets.hpp); its channels are averaged, it is resampled by a fixed
// ratio with a windowed sinc, and the decoding stops at the next buffer once the speech task is
// cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/audio/sinc_resampler.hpp"

namespace sorvel::audio {

inline constexpr std::string_view kTranscriptionCancelled =
    "Transcription cancelled. Your recording and passages are unchanged.";
inline constexpr std::uint32_t kSpeechRate = 16'000;
inline constexpr std::size_t kSpeechChunk = 1'024;

// Asked before each decoded buffer and once more at the end: true when the speech task was
// cancelled (its flag set, or the front end stopped asking after it).
using SpeechTaskCancelled = std::function<bool()>;

// "Transcription cancelled. …" when the task is cancelled.
Result<void> check_transcription_cancelled(const SpeechTaskCancelled& cancelled);

// The conversion as buffers arrive; made with the first buffer.
struct VoicePcmConverter {
  bool started = false;
  std::vector<float> chunk;                // input not yet resampled, at most 1,024 samples
  std::vector<float> output;               // mono samples so far, at 16 kHz once resampled
  std::optional<SincResampler> resampler;  // none at 16,000 Hz
  std::size_t delay = 0;
  std::uint32_t rate = 0;
  std::uint64_t frames = 0;
  float first = 0.0f;
  bool varies = false;
};

// Pads the chunk with zeros to 1,024 samples, resamples it onto the output and empties it;
// "Cannot resample audio." without a resampler.
Result<void> resample_voice_pcm(VoicePcmConverter& state);

// Takes one decoded buffer (interleaved; a trailing partial frame is ignored).
Result<void> push_speech_pcm(const SpeechTaskCancelled& cancelled, VoicePcmConverter& state, int rate,
                             int channels, std::span<const float> interleaved);

// The samples once the stream has ended: ⌈frames × 16,000 / rate⌉ of them.
Result<std::vector<float>> finish_voice_pcm(const SpeechTaskCancelled& cancelled, VoicePcmConverter& state);

// Decodes a stored recording (its bytes and lower-case extension: "wav", "mp3", "m4a" or
// "flac") into the speech engine's samples.
Result<std::vector<float>> read_voice_asset(std::string_view bytes, std::string_view extension,
                                            const SpeechTaskCancelled& cancelled);

}  // namespace sorvel::audio
