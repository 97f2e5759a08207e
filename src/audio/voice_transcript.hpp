// The check that turns a speech engine's raw timed segments into the transcript stored on a
// voice note: timings aligned to the recording, blank and "[BLANK_AUDIO]" texts dropped, texts
// bounded, each kept segment given an identifier of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/world/world.hpp"

namespace sorvel::audio {

// One segment as a speech engine reports it.
struct RawSpeechSegment {
  std::string text;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  bool operator==(const RawSpeechSegment&) const = default;
};

struct SpeechTranscript {
  std::vector<model::VoiceSegment> segments;
  bool clipped_final_timestamp = false;              // the last segment's end was brought back to the recording's end
  std::uint64_t omitted_blank_markers = 0;  // segments left out as blank
  bool operator==(const SpeechTranscript&) const = default;
};
// As the front end reviews it: segments, omittedBlankMarkers, clippedFinalTimestamp.
SORVEL_JSON_RECORD(SpeechTranscript);

inline constexpr std::string_view kTranscriptOverLimits =
    "This transcript exceeds the voice memo limits. The original is unchanged.";
inline constexpr std::string_view kTranscriptMisaligned =
    "The transcript timings could not be aligned to this recording. The original is unchanged.";
inline constexpr std::string_view kTranscriptTooLong =
    "This transcript contains too much text for a voice memo. The original is unchanged.";

// `duration_ms` must lie within 1 to 3,600,000 and the segments be at most 1000, in order and
// within the recording (the last may end up to 250 ms past it); a kept text holds at most 4000
// characters and all kept texts at most 100,000.
Result<SpeechTranscript> check_voice_transcript(const std::vector<RawSpeechSegment>& segments,
                                                std::int64_t duration_ms);

}  // namespace sorvel::audio
