// The transcription of a World entry's voice note: the recording's samples are checked, handed
// to the local speech engine unless they hold one constant level throughout, and the engine's
// segments pass the transcript check. Nothing is written; the recording and the voice note stay
// as they are whatever the outcome.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "src/audio/speech/speech_job_slot.hpp"
#include "src/audio/voice_transcript.hpp"

namespace sorvel::audio {

// One run's hold on the job's state. It is released when the hold goes out of scope (or at
// `release`), so no way out of a run keeps the job alive past it.
class SpeechJobLease {
 public:
  explicit SpeechJobLease(SpeechJobHandle job) : job_(std::move(job)) {}
  SpeechJobLease(SpeechJobLease&&) noexcept = default;
  SpeechJobLease& operator=(SpeechJobLease&&) noexcept = default;
  SpeechJobLease(const SpeechJobLease&) = delete;
  SpeechJobLease& operator=(const SpeechJobLease&) = delete;
  ~SpeechJobLease() = default;

  SpeechJobControl* state() const { return job_.get(); }
  bool cancelled() const { return job_ && is_speech_job_cancelled(*job_); }
  void release() { job_.reset(); }

 private:
  SpeechJobHandle job_;
};

// The local speech engine. It takes the lease over and releases it before it returns, watches
// the job for cancellation and writes its progress there; its failures are its own sentences
// ("Transcription cancelled. Your recording and passages are unchanged." among them).
class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  virtual Result<std::vector<RawSpeechSegment>> run_speech_recognizer(std::span<const std::uint8_t> model,
                                                                      std::span<const float> samples,
                                                                      std::string_view language,
                                                                      std::string_view names_hint,
                                                                      SpeechJobLease job) = 0;
};

inline constexpr std::string_view kRecordingNotPrepared =
    "The recording could not be prepared for transcription. The original is unchanged.";
inline constexpr std::string_view kTranscriptNotPrepared = "The transcript could not be prepared.";

// Mono samples at 16,000 a second: 1 to 57,600,000 of them (one hour), each finite and within -1
// to 1. The run takes the job handle over and holds it only until the call returns.
Result<SpeechTranscript> transcribe_samples(std::span<const float> samples,
                                            std::span<const std::uint8_t> model, std::string_view language,
                                            std::string_view names_hint, SpeechJobHandle job,
                                            SpeechEngine& engine);

// The recording's length in whole milliseconds, rounded up: 17 samples last 2 ms.
constexpr std::int64_t recording_duration_ms(std::size_t sample_count) {
  return static_cast<std::int64_t>((sample_count + 15) / 16);
}

}  // namespace sorvel::audio
