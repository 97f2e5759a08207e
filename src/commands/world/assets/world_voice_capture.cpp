// Voice notes recorded on a World entry: start a take for the entry, pause, resume and watch it
// (each state call keeps it alive), finish it, list the entry's drafts, turn a draft into a voice
// asset of the World, and archive a draft. Every command runs its work on the blocking pool.
#include "src/commands/world/assets/world_voice_capture.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/runtime.hpp"
#include "src/audio/world_voice/voice_drafts.hpp"
#include "src/audio/world_voice/voice_recording.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/assets/world_voice_audio.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/voice/voice_assets.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;
using audio::VoiceClock;

// Answers both an empty slot and a slot holding another take, so a late call for a take that has
// been finished gets the same message.
constexpr char kNotActive[] = "That recording is no longer active. Look for its saved take in this entry.";

// The slot's entry when it holds the take `id`.
Result<audio::ActiveVoiceRecording*> active_take(audio::ActiveSlotGuard& guard, const std::string& id) {
  // A reference into the slot the guard gives access to. The pointer returned below is therefore
  // good only while the caller holds the guard and the slot isn't reset.
  auto& slot = guard.slot();
  if (!slot || slot->recording.take.manifest.id != id) return make_error(kNotActive);
  return &*slot;
}

// Runs the work on the blocking pool and turns its Result into an answer. T is named by the
// caller, as it can't be deduced from a lambda.
template <typename T>
app::Answer blocking(app::Call& call, std::function<Result<T>()> work) {
  auto done = call.app().runtime().run_blocking<T>(std::move(work));
  if (!done) return std::move(done).take_error();
  // A bool result means "done, nothing to report" and is answered as null whatever its value. The
  // choice is made at compile time, so record_answer is built only for the other result types,
  // which need to be JSON records.
  if constexpr (std::is_same_v<T, bool>)
    return app::null_answer();
  else
    return app::record_answer(*done);
}

// Runs `work` on the take named by the call's "id" while it holds the recording lock.
template <typename T, typename Work>
app::Answer on_active_take(app::Call& call, Work work) {
  const auto id = call.arg<std::string>("id");
  // The guard lives until the work's result has been built, so the change to the take and the
  // status reported for it fall under one hold of the lock. The work gets the guard too, because
  // finishing has to empty the slot.
  return blocking<T>(call, [&]() -> Result<T> {
    auto guard = audio::lock_active_recording();
    if (!guard) return std::move(guard).take_error();
    auto active = active_take(*guard, id);
    if (!active) return std::move(active).take_error();
    return work(*guard, **active);
  });
}

app::Answer world_voice_capture_start(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto world_id = call.arg<std::string>("expectedWorldId");
  const auto entry_id = call.arg<std::string>("entryId");
  const auto device = call.optional_arg<std::string>("deviceId");
  return blocking<model::VoiceRecordingStatus>(call, [&]() -> Result<model::VoiceRecordingStatus> {
    auto owner = audio::resolve_voice_owner(world_file, world_id, entry_id);
    if (!owner) return std::move(owner).take_error();
    auto folder = audio::voice_drafts_root();
    if (!folder) return std::move(folder).take_error();
    auto listing = audio::list_voice_drafts(*folder, *owner);
    if (!listing) return std::move(listing).take_error();
    // With 31 drafts another take may start; with 32 the entry has to be tidied first.
    if (listing->drafts.size() >= 32)
      return make_error("Review your saved takes before making more recordings for this entry.");
    // Comes before the recording starts, and its failure ends the command, so no take begins here
    // without the watchdog having been spawned.
    if (auto watchdog = audio::spawn_recording_watchdog(); !watchdog) return std::move(watchdog).take_error();
    // Taken after the steps that don't touch the slot, then held from the look at the slot until
    // the new take is in it. Two starts at once can't both find it free.
    auto guard = audio::lock_active_recording();
    if (!guard) return std::move(guard).take_error();
    auto& slot = guard->slot();
    if (slot) {
      // A take still in the slot gives way only when it has finished without a problem. An
      // unfinished one is refused, and so is one whose last save failed: finishing sets finished
      // to true and notes the problem, and that take must not be thrown away by a new start.
      if (!slot->recording.finished || slot->problem)
        return make_error("Finish or recover the current recording before starting another.");
      // Disposal works on the recording inside the slot, so it has to come before the reset that
      // destroys it.
      audio::dispose_voice_recording(slot->recording);
      slot.reset();
    }
    // The slot is empty by now, so a failed start leaves no active take behind.
    auto recording = audio::start_voice_recording(*folder, *owner, device);
    if (!recording) return std::move(recording).take_error();
    slot.emplace(audio::ActiveVoiceRecording{std::move(*recording), *owner, std::nullopt});
    return audio::active_recording_status(*slot);
  });
}

app::Answer world_voice_capture_pause(app::Call& call) {
  using Status = model::VoiceRecordingStatus;
  return on_active_take<Status>(
      call, [](audio::ActiveSlotGuard&, audio::ActiveVoiceRecording& active) -> Result<Status> {
        // A failed pause isn't returned as an error. It is noted on the take and the window still
        // gets a status, while a pause that succeeds clears an earlier problem.
        auto paused = audio::pause_voice_recording(active.recording, VoiceClock::now());
        active.problem = paused ? std::nullopt : std::optional<std::string>(paused.error());
        return audio::active_recording_status(active);
      });
}

app::Answer world_voice_capture_resume(app::Call& call) {
  using Status = model::VoiceRecordingStatus;
  return on_active_take<Status>(
      call, [](audio::ActiveSlotGuard&, audio::ActiveVoiceRecording& active) -> Result<Status> {
        const auto now = VoiceClock::now();
        auto& recording = active.recording;
        // Finished is final: a failed finish leaves the take in the slot with this flag set, and
        // it can't be resumed from there.
        if (recording.finished) return make_error("This take has stopped. Review it before recording again.");
        if (auto resumed = audio::resume_capture(recording.capture); !resumed)
          return std::move(resumed).take_error();
        // Reached only when the capture has resumed; a failure returns above and leaves the old
        // time. The value was read before the resume, so it is never later than the moment capture
        // went on.
        recording.last_keep_alive = now;
        return audio::active_recording_status(active);
      });
}

app::Answer world_voice_capture_state(app::Call& call) {
  using Status = model::VoiceRecordingStatus;
  return on_active_take<Status>(
      call, [](audio::ActiveSlotGuard&, audio::ActiveVoiceRecording& active) -> Result<Status> {
        // Of the commands on an active take, only this and resume renew the time. Pausing doesn't,
        // so a paused take still relies on these calls.
        active.recording.last_keep_alive = VoiceClock::now();
        return audio::active_recording_status(active);
      });
}

app::Answer world_voice_capture_finish(app::Call& call) {
  using Summary = model::VoiceTakeSummary;
  return on_active_take<Summary>(
      call, [](audio::ActiveSlotGuard& guard, audio::ActiveVoiceRecording& active) -> Result<Summary> {
        auto& recording = active.recording;
        // Capture ends before the last audio is written, so the checkpoint deals with a take that
        // has stopped growing. The flag is set before the checkpoint, so the take counts as
        // finished even if that write fails.
        audio::end_voice_capture(recording);
        recording.finished = true;
        if (auto done = audio::checkpoint_new_audio(recording, VoiceClock::now()); !done) {
          // The message is copied before the error is moved out in the return. The slot isn't
          // reset on this path, so the take stays reachable by its id and blocks a new start.
          active.problem = done.error();
          return std::move(done).take_error();
        }
        // Made before the two calls below, since the reset destroys the take it reads from. After
        // that, active and recording refer to nothing, and only this local value may be used.
        auto summary = audio::summarize_take(recording.take);
        audio::dispose_voice_recording(recording);
        guard.slot().reset();
        return summary;
      });
}

// Owned copies of the three arguments that name an entry, so the jobs below don't have to reach
// back into the call.
struct EntryArgs {
  fs::path world_file;
  std::string world_id, entry_id;
};

// Values in braces are evaluated from left to right, so the arguments are read in the order
// written here.
EntryArgs entry_args(app::Call& call) {
  return {path_arg(call, "worldFile"), call.arg<std::string>("expectedWorldId"),
          call.arg<std::string>("entryId")};
}

app::Answer world_voice_drafts(app::Call& call) {
  const auto args = entry_args(call);
  return blocking<model::VoiceDraftListing>(call, [&]() -> Result<model::VoiceDraftListing> {
    auto owner = audio::resolve_voice_owner(args.world_file, args.world_id, args.entry_id);
    if (!owner) return std::move(owner).take_error();
    auto folder = audio::voice_drafts_root();
    if (!folder) return std::move(folder).take_error();
    return audio::list_voice_drafts(*folder, *owner);
  });
}

// A draft of the entry's recordings once its take has finished: its owner and the drafts' folder.
struct ReleasedDraft {
  model::VoiceOwner owner;
  std::filesystem::path folder;
};

// The common first half of preparing and archiving. The owner comes first because the release
// needs it, and a refused release returns before the folder is looked up, so neither command goes
// on to work on the draft.
Result<ReleasedDraft> released_draft(const EntryArgs& args, const std::string& id) {
  auto owner = audio::resolve_voice_owner(args.world_file, args.world_id, args.entry_id);
  if (!owner) return std::move(owner).take_error();
  if (auto released = audio::release_finished_take(id, *owner); !released)
    return std::move(released).take_error();
  auto folder = audio::voice_drafts_root();
  if (!folder) return std::move(folder).take_error();
  return ReleasedDraft{std::move(*owner), std::move(*folder)};
}

app::Answer world_voice_draft_prepare(app::Call& call) {
  const auto args = entry_args(call);
  const auto id = call.arg<std::string>("id");
  // Calls the pool directly instead of through blocking, because the stored asset has to be
  // converted to the window's record before it can be answered.
  auto stored = call.app().runtime().run_blocking<persistence::StoredVoiceAsset>(
      [&]() -> Result<persistence::StoredVoiceAsset> {
        auto draft = released_draft(args, id);
        if (!draft) return std::move(draft).take_error();
        auto audio = audio::recover_voice_draft_audio(draft->folder, id, draft->owner);
        if (!audio) return std::move(audio).take_error();
        // The recovered WAV is encoded and handed over with the decoder because the store takes
        // base64, the same way in as for audio sent by the window. Archiving the draft is left to
        // its own command, so storing it doesn't by itself remove it from the entry's list.
        return persistence::store_voice_asset(args.world_file, args.world_id, "Recording.wav",
                                              exporting::base64_encode(audio->wav), exporting::base64_decode);
      });
  if (!stored) return std::move(stored).take_error();
  return app::record_answer(stored_voice_asset_answer(*stored));
}

app::Answer world_voice_draft_archive(app::Call& call) {
  const auto args = entry_args(call);
  const auto id = call.arg<std::string>("id");
  // The bool makes blocking answer null once the draft is archived.
  return blocking<bool>(call, [&]() -> Result<bool> {
    auto draft = released_draft(args, id);
    if (!draft) return std::move(draft).take_error();
    if (auto archived = audio::archive_voice_draft(draft->folder, id, draft->owner); !archived)
      return std::move(archived).take_error();
    return true;
  });
}

}  // namespace

void register_world_voice_capture_commands(app::AppContext& app) {
  app::register_command(app, "world_voice_capture_start", world_voice_capture_start);
  app::register_command(app, "world_voice_capture_pause", world_voice_capture_pause);
  app::register_command(app, "world_voice_capture_resume", world_voice_capture_resume);
  app::register_command(app, "world_voice_capture_state", world_voice_capture_state);
  app::register_command(app, "world_voice_capture_finish", world_voice_capture_finish);
  app::register_command(app, "world_voice_drafts", world_voice_drafts);
  app::register_command(app, "world_voice_draft_prepare", world_voice_draft_prepare);
  app::register_command(app, "world_voice_draft_archive", world_voice_draft_archive);
}

}  // namespace sorvel::commands
