// The one speech job of the process (a transcription of a voice note, or the speech pack's
// download) and the control it shares with its work: the cancel flag, the progress, and the time
// the front end last asked for the job's state. A job the front end stops asking about for more
// than 15 seconds counts as cancelled, so a closed window never leaves work running.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/narration/capture_records.hpp"
#include "src/audio/voice_transcript.hpp"

namespace sorvel::audio {

using SpeechClock = std::chrono::steady_clock;

// The clock the keep-alive reads; tests put their own in its place (an empty function restores
// the steady clock).
SpeechClock::time_point speech_clock_now();
void set_speech_clock(std::function<SpeechClock::time_point()> clock);

inline constexpr std::chrono::seconds kSpeechKeepAlive{15};

struct SpeechJobControl {
  std::mutex lock;  // guards last_seen and broken
  SpeechClock::time_point last_seen = speech_clock_now();
  bool broken = false;  // a holder of the lock failed: the job counts as cancelled
  std::atomic<bool> cancel{false};
  std::atomic<std::uint8_t> progress{0};
};
using SpeechJobHandle = std::shared_ptr<SpeechJobControl>;

inline SpeechJobHandle make_speech_job_control() { return std::make_shared<SpeechJobControl>(); }

// Set cancel flag, a broken control lock, or more than 15 s (exactly 15 s is not yet more) since
// the last state poll.
bool is_speech_job_cancelled(SpeechJobControl& control);
void touch_speech_job(SpeechJobControl& control);

// The World entry whose voice note a transcription reads.
using VoiceOwner = model::VoiceOwner;

inline constexpr std::string_view kSpeechInstall = "install";
inline constexpr std::string_view kSpeechTranscribe = "transcribe";

struct StartedSpeechJob {
  std::string id;
  SpeechJobHandle control;
};

inline constexpr std::string_view kSpeechJobBusy = "Wait for the current speech task to finish stopping.";
inline constexpr std::string_view kSpeechJobGone = "This speech task is no longer active.";
inline constexpr std::string_view kSpeechTaskUnavailable = "The speech task is unavailable.";
inline constexpr std::string_view kNoTranscriptToReview = "There is no completed transcript to review.";
inline constexpr std::string_view kSpeechCancelledText =
    "Transcription cancelled. Your recording and passages are unchanged.";

Result<StartedSpeechJob> start_speech_job(std::string_view kind, std::optional<VoiceOwner> owner);

// How a job's work ended: a transcript (none for an install) or an error text.
using SpeechOutcome = Result<std::optional<SpeechTranscript>>;
void finish_speech_job(std::string_view id, SpeechOutcome outcome);

// The state poll: refreshes the keep-alive, and cancels the job while local speech work is off.
Result<model::SpeechJobStatus> speech_job_state(bool enabled, std::string_view id);
Result<model::SpeechJobStatus> cancel_speech_job(std::string_view id);
// The state without refreshing the keep-alive (for watchers that are not the front end's poll).
Result<model::SpeechJobStatus> peek_speech_job(std::string_view id);

// The owner of the ready, uncancelled transcription `id`; then its transcript, moved out once.
Result<VoiceOwner> ready_transcript_owner(std::string_view id);
Result<SpeechTranscript> take_ready_transcript(std::string_view id);

// Empties the slot (tests start from an empty process state).
void clear_speech_job_slot();

}  // namespace sorvel::audio
