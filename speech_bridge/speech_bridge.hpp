// The one entry into the local speech engine (whisper.cpp): a model already in memory and 16 kHz
// mono samples in, timed segments out through the caller's function, one small code back. No
// library type, exception or error text crosses it.
#pragma once

#include <cstdint>
#include <string>

namespace sorvel::speech_bridge {

using SpeechAbort = bool (*)(void* user_data);
using SpeechProgress = void (*)(std::int32_t percent, void* user_data);
using SpeechSegment = bool (*)(std::int64_t start_ms, std::int64_t end_ms, const char* text, void* user_data);

inline constexpr std::int32_t kSpeechDone = 0;
inline constexpr std::int32_t kSpeechStopped = 1;
inline constexpr std::int32_t kSpeechEngineFailed = 2;
inline constexpr std::int32_t kSpeechBadSegments = 3;
inline constexpr std::int32_t kSpeechModelRefused = 4;

// Runs one whole transcription. The model, the samples and the two texts must stay valid for the
// call; the three functions may be called from the engine's threads and must not throw.
std::int32_t speech_bridge_transcribe(const std::uint8_t* model, std::uint64_t model_size,
                                      const float* samples, std::int32_t sample_count, const char* language,
                                      const char* initial_prompt, bool use_gpu, std::int32_t thread_count,
                                      SpeechAbort abort, SpeechProgress progress, SpeechSegment segment,
                                      void* user_data);

// Whether the engine's library can be opened, or why not (in the author's words).
bool speech_engine_available(std::string* problem = nullptr);

}  // namespace sorvel::speech_bridge
