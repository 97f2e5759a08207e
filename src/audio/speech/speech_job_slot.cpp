/*
 * Keeps at most one speech job in a process-wide slot and moves it from running to ready, failed
 * or cancelled. start_speech_job hands out the same control the slot holds, so the cancel flag,
 * progress and last poll time are shared with the work without the slot's lock. The work reports
 * back through finish_speech_job, and its transcript waits in the slot until it is taken,
 * cancelled or replaced. Locks are taken in the order slot, control, clock.
 */
#include "src/audio/speech/speech_job_slot.hpp"

#include "src/persistence/files/uuid.hpp"

namespace sorvel::audio {
namespace {

std::mutex clock_lock;
std::function<SpeechClock::time_point()> clock_override;

struct SpeechJob {
  std::string id;
  std::string kind;
  std::string phase;
  std::optional<VoiceOwner> owner;
  std::optional<SpeechTranscript> transcript;
  std::optional<std::string> problem;
  SpeechJobHandle control;
};

// The slot's lock comes before a control's lock, never the other way round.
std::mutex slot_lock;
std::optional<SpeechJob> speech_job_slot;
bool slot_broken = false;  // a holder failed while holding the lock; guarded by slot_lock

// Holds a lock; a holder that fails (an exception leaves its scope) marks `broken`, so nobody
// goes on with what it may have left half changed.
class BreakingHold {
 public:
  // The number of exceptions in flight is noted, not just whether there is one: a hold made while
  // another exception already unwinds (1 at entry, 1 at exit) does not mark the lock broken.
  BreakingHold(std::mutex& mutex, bool& broken)
      : lock_(mutex), broken_(broken), exceptions_(std::uncaught_exceptions()) {}
  ~BreakingHold() {
    if (std::uncaught_exceptions() > exceptions_) broken_ = true;
  }
  bool broken() const { return broken_; }

 private:
  std::lock_guard<std::mutex> lock_;
  bool& broken_;
  int exceptions_;
};

struct SlotHold : BreakingHold {
  SlotHold() : BreakingHold(slot_lock, slot_broken) {}
};

Error unavailable() { return make_error(std::string(kSpeechTaskUnavailable)); }

model::SpeechJobStatus snapshot_speech_job(const SpeechJob& job) {
  model::SpeechJobStatus state;
  state.id = job.id;
  state.kind = job.kind;
  state.phase = job.phase;
  state.progress = job.control->progress.load();
  state.cancelling = job.phase == "running" && is_speech_job_cancelled(*job.control);
  state.problem = job.problem;
  return state;
}

SpeechJob* job_with_id(std::string_view id) {
  return speech_job_slot && speech_job_slot->id == id ? &*speech_job_slot : nullptr;
}

}  // namespace

SpeechClock::time_point speech_clock_now() {
  std::lock_guard lock(clock_lock);
  // The override runs under clock_lock, so it must not call either clock function itself.
  return clock_override ? clock_override() : SpeechClock::now();
}

void set_speech_clock(std::function<SpeechClock::time_point()> clock) {
  std::lock_guard lock(clock_lock);
  clock_override = std::move(clock);
}

bool is_speech_job_cancelled(SpeechJobControl& control) {
  if (control.cancel.load()) return true;
  BreakingHold hold(control.lock, control.broken);
  if (hold.broken()) return true;
  // The lapse is worked out anew on each call and not stored, so a later touch makes the job count
  // as live again unless its work has stopped by then.
  return speech_clock_now() - control.last_seen > kSpeechKeepAlive;
}

void touch_speech_job(SpeechJobControl& control) {
  BreakingHold hold(control.lock, control.broken);
  if (hold.broken()) return;
  control.last_seen = speech_clock_now();
}

Result<StartedSpeechJob> start_speech_job(std::string_view kind, std::optional<VoiceOwner> owner) {
  SlotHold hold;
  if (hold.broken()) return unavailable();
  // A cancelled job stays "running" until finish_speech_job is called for it, so a new one cannot
  // start beside work that is still winding down.
  if (speech_job_slot && speech_job_slot->phase == "running") return make_error(std::string(kSpeechJobBusy));
  SpeechJob job;
  job.id = persistence::new_uuid_v4();
  job.kind = std::string(kind);
  job.phase = "running";
  job.owner = std::move(owner);
  job.control = make_speech_job_control();
  StartedSpeechJob started{job.id, job.control};
  speech_job_slot = std::move(job);
  return started;
}

void finish_speech_job(std::string_view id, SpeechOutcome outcome) {
  SlotHold hold;
  if (hold.broken()) return;
  SpeechJob* job = job_with_id(id);
  if (job == nullptr) return;
  // Cancellation is tested before the outcome, so it wins over success and failure alike. With the
  // last poll at 0 s, a transcript delivered at 16 s is dropped and one delivered at 15 s is kept.
  if (is_speech_job_cancelled(*job->control)) {
    job->phase = "cancelled";
    job->transcript.reset();
  } else if (!outcome) {
    job->phase = "failed";
    job->problem = outcome.error();
  } else {
    job->phase = "ready";
    job->transcript = std::move(outcome.value());
    job->control->progress = 100;
  }
}

Result<model::SpeechJobStatus> speech_job_state(bool enabled, std::string_view id) {
  SlotHold hold;
  if (hold.broken()) return unavailable();
  SpeechJob* job = job_with_id(id);
  if (job == nullptr) return make_error(std::string(kSpeechJobGone));
  if (!enabled) job->control->cancel = true;
  touch_speech_job(*job->control);
  return snapshot_speech_job(*job);
}

Result<model::SpeechJobStatus> cancel_speech_job(std::string_view id) {
  SlotHold hold;
  if (hold.broken()) return unavailable();
  SpeechJob* job = job_with_id(id);
  if (job == nullptr) return make_error(std::string(kSpeechJobGone));
  job->control->cancel = true;
  // A running job only gets the flag and is closed when its work finishes; an ended one has no
  // such step to come, so it is closed here.
  if (job->phase != "running") {
    job->phase = "cancelled";
    job->transcript.reset();
  }
  return snapshot_speech_job(*job);
}

Result<model::SpeechJobStatus> peek_speech_job(std::string_view id) {
  SlotHold hold;
  if (hold.broken()) return unavailable();
  SpeechJob* job = job_with_id(id);
  if (job == nullptr) return make_error(std::string(kSpeechJobGone));
  return snapshot_speech_job(*job);
}

Result<VoiceOwner> ready_transcript_owner(std::string_view id) {
  SlotHold hold;
  if (hold.broken()) return unavailable();
  SpeechJob* job = job_with_id(id);
  // Only the cancel flag counts here, not the keep-alive, so a ready transcript does not expire
  // when the polls stop.
  if (job == nullptr || job->phase != "ready" || job->control->cancel.load() || !job->owner)
    return make_error(std::string(kNoTranscriptToReview));
  return *job->owner;
}

Result<SpeechTranscript> take_ready_transcript(std::string_view id) {
  SlotHold hold;
  if (hold.broken()) return unavailable();
  SpeechJob* job = job_with_id(id);
  if (job == nullptr || job->phase != "ready" || job->control->cancel.load() || !job->transcript)
    return make_error(std::string(kNoTranscriptToReview));
  SpeechTranscript transcript = std::move(*job->transcript);
  // A moved-from optional still holds a value; without the reset a second call would hand out a
  // moved-from transcript.
  job->transcript.reset();
  return transcript;
}

void clear_speech_job_slot() {
  // A plain lock, since this is the one place that mends a broken slot and so must not turn back
  // on one.
  std::lock_guard lock(slot_lock);
  speech_job_slot.reset();
  slot_broken = false;
}

}  // namespace sorvel::audio
