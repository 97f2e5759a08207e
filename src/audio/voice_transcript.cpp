/*
 * Validates segments in a single pass, carrying the previous end and the running text total from
 * one to the next. The first violation refuses the transcript as a whole, so no partial result is
 * returned.
 */
#include "src/audio/voice_transcript.hpp"

#include "model/story/utf.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::audio {

namespace j = sorvel::json;
SORVEL_JSON_RECORD_TABLE(SpeechTranscript, "SpeechTranscript", j::RecordOptions{},
                         j::field<&SpeechTranscript::segments>("segments"),
                         j::field<&SpeechTranscript::omitted_blank_markers>("omittedBlankMarkers"),
                         j::field<&SpeechTranscript::clipped_final_timestamp>("clippedFinalTimestamp"));

namespace {

constexpr std::int64_t kMaxDurationMs = 3'600'000;
constexpr std::size_t kMaxSegments = 1000;
constexpr std::int64_t kEndSlackMs = 250;
constexpr std::size_t kMaxSegmentText = 4000;
constexpr std::size_t kMaxTranscriptText = 100'000;

Result<SpeechTranscript> refuse(std::string_view message) { return make_error(std::string(message)); }

}  // namespace

Result<SpeechTranscript> check_voice_transcript(const std::vector<RawSpeechSegment>& segments,
                                                std::int64_t duration_ms) {
  if (duration_ms < 1 || duration_ms > kMaxDurationMs || segments.size() > kMaxSegments)
    return refuse(kTranscriptOverLimits);
  SpeechTranscript out;
  std::int64_t previous_end = 0;
  std::size_t total_text = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const RawSpeechSegment& raw = segments[i];
    std::int64_t end = raw.end_ms;
    // Only the last raw segment gets this slack. In a 10,000 ms recording, an end of 10,200
    // becomes 10,000 and sets the flag, while 10,251 stays and is refused below.
    if (i + 1 == segments.size() && end > duration_ms && end - duration_ms <= kEndSlackMs) {
      end = duration_ms;
      out.clipped_final_timestamp = true;
    }
    // With previous_end starting at 0, this also refuses negative starts. Segments may touch but
    // not overlap, and an empty one is refused, even if clipping made it so. The bounds keep both
    // times within 32 bits for the casts below.
    if (raw.start_ms < previous_end || raw.start_ms >= end || end > duration_ms)
      return refuse(kTranscriptMisaligned);
    // Updated before the blank test, so dropped segments still take part in the ordering.
    previous_end = end;
    const std::string_view text = model::utf::trim(raw.text);
    if (text.empty() || text == "[BLANK_AUDIO]") {
      ++out.omitted_blank_markers;
      continue;
    }
    const std::size_t length = model::utf::character_count(text);
    // Counts trimmed characters of kept segments only; blank markers cost nothing.
    total_text += length;
    if (length > kMaxSegmentText || total_text > kMaxTranscriptText) return refuse(kTranscriptTooLong);
    out.segments.push_back(model::VoiceSegment{persistence::new_uuid_v4(),
                                               static_cast<std::uint32_t>(raw.start_ms),
                                               static_cast<std::uint32_t>(end), std::string(text)});
  }
  return out;
}

}  // namespace sorvel::audio
