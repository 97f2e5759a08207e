/*
 * Guards the engine on both sides: samples are validated before it runs and its segments are
 * checked after. The job's hold moves into a lease at once, and from there into the engine, so
 * this function keeps none while checking the segments.
 */
#include "src/audio/voice_note_transcription.hpp"

#include <cmath>
#include <exception>

namespace sorvel::audio {

namespace {

constexpr std::size_t kMaxSamples = 57'600'000;  // one hour at 16,000 a second

bool samples_fit(std::span<const float> samples) {
  if (samples.empty() || samples.size() > kMaxSamples) return false;
  for (float s : samples) {
    // The finite test is needed for NaN, since a comparison of NaN with 1.0 is false and would let
    // it through.
    if (!std::isfinite(s) || std::fabs(s) > 1.0f) return false;
  }
  return true;
}

// Needs at least one sample for front(); samples_fit has already refused an empty span.
bool one_level_throughout(std::span<const float> samples) {
  for (float s : samples) {
    if (s != samples.front()) return false;
  }
  return true;
}

}  // namespace

Result<SpeechTranscript> transcribe_samples(std::span<const float> samples,
                                            std::span<const std::uint8_t> model, std::string_view language,
                                            std::string_view names_hint, SpeechJobHandle job,
                                            SpeechEngine& engine) {
  // Every way out of this function releases the hold, the engine's own way included.
  SpeechJobLease lease(std::move(job));
  if (!samples_fit(samples)) return make_error(std::string(kRecordingNotPrepared));
  const std::int64_t duration = recording_duration_ms(samples.size());
  // A constant level, silence included, carries no speech, so the result is an empty transcript
  // without an engine run.
  if (one_level_throughout(samples)) {
    lease.release();
    return check_voice_transcript({}, duration);
  }
  Result<std::vector<RawSpeechSegment>> segments = [&]() -> Result<std::vector<RawSpeechSegment>> {
    try {
      // Only standard exceptions become a sentence here; others pass on to the caller.
      return engine.run_speech_recognizer(model, samples, language, names_hint, std::move(lease));
    } catch (const std::exception&) {
      return make_error(std::string(kTranscriptNotPrepared));
    }
  }();
  if (!segments) return std::move(segments).take_error();
  return check_voice_transcript(segments.value(), duration);
}

}  // namespace sorvel::audio
