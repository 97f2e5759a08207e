/*
 * Carries a voice take from the live capture to numbered files on disk. New samples pass from the
 * capture through checkpoint_new_audio to append_voice_checkpoint, which writes them as 16-bit PCM
 * under the next number. consumed_samples tells where the next copy from the capture begins, while
 * the writer's own counts give the next file name and the length so far. The running take sits in
 * one process-wide slot, shared by the watchdog thread and callers of lock_active_recording, so it
 * may be touched only with the slot's mutex held.
 */
#include "src/audio/world_voice/voice_recording.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "json/record.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/wav_pcm16.hpp"
#include "src/persistence/files/writes/new_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::audio {
namespace fs = std::filesystem;

namespace {

constexpr char kNotLocalFolder[] = "The recording folder must be a local directory.";
constexpr char kInterrupted[] =
    "Recording was interrupted. Its last checkpoints remain in the private recovery folder.";

struct ActiveSlot {
  std::mutex mutex;
  // Set when an exception unwinds past a guard, as the entry may then be half changed. From then
  // on lock_active_recording refuses and the watchdog skips the slot.
  bool poisoned = false;
  std::optional<ActiveVoiceRecording> entry;
};

// Never destroyed: the watchdog may hold it while the process ends.
ActiveSlot& active_slot() {
  static ActiveSlot* slot = new ActiveSlot;
  return *slot;
}

}  // namespace

std::string voice_recording_error_to_string(int error) { return persistence::os_error_text(error); }

Result<void> require_local_folder(const fs::path& path) {
  auto meta = persistence::link_metadata(path);
  if (!meta) return std::move(meta).take_error();
  if (!*meta) return make_error(voice_recording_error_to_string(ENOENT));
  if (!S_ISDIR((*meta)->st_mode)) return make_error(kNotLocalFolder);
  return {};
}

Result<void> ensure_recording_folder(const fs::path& path) {
  auto meta = persistence::link_metadata(path);
  // Creates the folder only when the lookup worked and found nothing. If the lookup itself failed,
  // require_local_folder below reports the error.
  if (meta && !*meta)
    if (auto made = persistence::make_folders(path); !made) return made;
  return require_local_folder(path);
}

Result<std::string> read_local_recording_file(const fs::path& path, std::uint64_t limit) {
  return persistence::read_regular_file(
      path, limit, persistence::FileKind::Asset,
      {"The recovery file is not a supported local recording.", "The recording exceeds its size limit.", {}});
}

std::string checkpoint_name(std::uint64_t index) {
  // Zero padding keeps name order equal to number order up to 99,999,999.
  char name[32];
  std::snprintf(name, sizeof name, "%08llu.pcm", static_cast<unsigned long long>(index));
  return name;
}

Result<model::VoiceOwner> resolve_voice_owner(const fs::path& world_file, const std::string& world_id,
                                              const std::string& entry_id) {
  auto guard = persistence::storage_lock();
  if (auto gate = persistence::ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  if (auto base = persistence::ensure_outside_branch_base(world_file); !base)
    return std::move(base).take_error();
  auto world = persistence::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error("Save this World before recording.");
  const auto& entities = (*world)->entities;
  // Counting refuses both an entry that is gone (0) and an id that occurs twice (2), where the
  // note could not be tied to one entry.
  const auto matching =
      std::count_if(entities.begin(), entities.end(), [&](const auto& e) { return e.id == entry_id; });
  if ((*world)->id != world_id || matching != 1)
    return make_error("The World entry changed. Reopen it before recording.");
  // Owners are compared as a whole, so the path is made canonical: different spellings of the path
  // to one World file must give equal owners.
  auto canonical = persistence::canonical_path(world_file);
  if (!canonical) return std::move(canonical).take_error();
  return model::VoiceOwner{persistence::path_display_text(*canonical), world_id, entry_id};
}

Result<fs::path> voice_drafts_root() {
  auto home = platform::home_folder();
  if (!home) return make_error("The private app folder is unavailable.");
  return *home / ".sorvel" / "world-voice-drafts";
}

// The capture starts before the take folder is made because the manifest needs its sample rate.
// From then on every failure goes through fail, which ends the capture before the error is
// returned.
Result<VoiceRecording> start_voice_recording(const fs::path& drafts, const model::VoiceOwner& owner,
                                             const std::optional<std::string>& device_id) {
  auto started = start_capture(device_id, CaptureLimits{kVoiceTakeMaxBytes, 3600});
  if (!started) return std::move(started).take_error();
  VoiceRecording recording{std::move(*started), {}, VoiceClock::now(), VoiceClock::now(), 0, false};
  auto fail = [&](std::string message) -> Result<VoiceRecording> {
    end_voice_capture(recording);
    return make_error(std::move(message));
  };
  const std::uint32_t rate = capture_state(recording.capture).sample_rate_hz;
  if (rate < 8000 || rate > 192000) return fail("The microphone uses an unsupported sample rate.");
  if (auto made = ensure_recording_folder(drafts); !made) return fail(made.error());
  const std::string id = persistence::new_uuid_v4();
  const fs::path folder = drafts / id;
  // mkdir fails if the name exists, so a take never shares a folder with an earlier one. Mode 0700
  // keeps other users out.
  if (::mkdir(folder.c_str(), 0700) != 0) return fail(voice_recording_error_to_string(errno));
  if (auto made = ensure_recording_folder(folder); !made) return fail(made.error());
  model::Manifest manifest{1, id, owner, rate, persistence::current_timestamp()};
  auto fd = persistence::create_new_file(folder / "take.json");
  if (!fd) return fail(fd.error());
  auto written = persistence::write_all(*fd, json::write_compact(manifest));
  const bool synced = written && ::fsync(*fd) == 0;
  // errno is saved before the close, which may overwrite it. The close runs even after a failed
  // write or flush, and the earliest failure is the one reported.
  const int sync_error = errno;
  auto closed = persistence::close_new_file(*fd);
  if (!written) return fail(written.error());
  if (!synced) return fail(voice_recording_error_to_string(sync_error));
  if (!closed) return fail(closed.error());
  recording.take = VoiceTakeWriter{folder, std::move(manifest), 0, 0};
  return recording;
}

Result<void> append_voice_checkpoint(VoiceTakeWriter& take, std::span<const float> samples) {
  // An empty batch takes no number, so the files stay an unbroken run.
  if (samples.empty()) return {};
  const std::uint64_t after = take.samples_written + samples.size();
  // The lower of two limits decides. At 8,000 Hz an hour is 28,800,000 samples and is reached
  // first; at 48,000 Hz it would be 172,800,000, so the cap of 33,554,410 samples comes first,
  // after about 699 seconds. One NaN or infinite sample refuses the whole batch before a file is
  // touched.
  const bool finite = std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); });
  if (!finite || after > kVoiceTakeMaxSamples || after > std::uint64_t(take.manifest.sample_rate) * 3600)
    return make_error("The microphone sent invalid or excessive audio.");
  if (auto local = require_local_folder(take.folder); !local) return local;
  std::string bytes;
  persistence::append_pcm16(bytes, samples);
  const fs::path target = take.folder / checkpoint_name(take.checkpoints_written);
  auto meta = persistence::link_metadata(target);
  // If a file already stands under this number, equal bytes count as written and the counts move
  // on; different bytes are left as they are and refused.
  if (meta && *meta) {
    auto existing = read_local_recording_file(target, kVoiceTakeMaxBytes);
    if (!existing) return std::move(existing).take_error();
    if (*existing != bytes)
      return make_error("A recovery checkpoint changed. Keep this take open and retry saving.");
  } else {
    const fs::path temporary = take.folder / (".part-" + persistence::new_uuid_v4());
    if (auto published = persistence::publish_new_file_by_link(temporary, target, bytes); !published)
      return published;
  }
  take.samples_written = after;
  take.checkpoints_written += 1;
  return {};
}

// consumed_samples moves only after the append succeeded, so the next call asks again for the
// audio of a failed checkpoint. last_checkpoint moves even when nothing new had arrived, since an
// empty batch is a success.
Result<void> checkpoint_new_audio(VoiceRecording& recording, VoiceClock::time_point now) {
  auto copied = capture_samples_since(recording.capture, recording.consumed_samples);
  if (!copied) return std::move(copied).take_error();
  if (copied->sample_rate_hz != recording.take.manifest.sample_rate)
    return make_error("The microphone sample rate changed. The earlier take is kept.");
  if (auto appended = append_voice_checkpoint(recording.take, copied->samples); !appended) return appended;
  recording.consumed_samples += copied->samples.size();
  recording.last_checkpoint = now;
  return {};
}

// Pauses first, so that the checkpoint takes in the audio up to the pause. A failed checkpoint
// ends the capture and marks the recording finished instead of leaving it paused.
Result<void> pause_voice_recording(VoiceRecording& recording, VoiceClock::time_point now) {
  pause_capture(recording.capture);
  recording.last_keep_alive = now;
  if (auto done = checkpoint_new_audio(recording, now); !done) {
    end_voice_capture(recording);
    recording.finished = true;
    return done;
  }
  return {};
}

void end_voice_capture(VoiceRecording& recording) { end_capture(recording.capture); }

// Drops the result of the last checkpoint. A caller that must know whether the tail was saved has
// to checkpoint first, as release_finished_take does.
void dispose_voice_recording(VoiceRecording& recording) {
  end_voice_capture(recording);
  (void)checkpoint_new_audio(recording, VoiceClock::now());
}

// The length is rounded up: one sample at 48,000 Hz gives (1,000 + 47,999) / 48,000 = 1 ms, not 0.
// The size is that of a WAV with a 44-byte header and 2 bytes a sample, so the longest take comes
// to exactly 67,108,864 bytes.
model::VoiceTakeSummary summarize_take(const VoiceTakeWriter& take) {
  const std::uint64_t rate = std::max<std::uint32_t>(1, take.manifest.sample_rate);
  return model::VoiceTakeSummary{take.manifest.id, take.manifest.created_at,
                                 std::uint32_t((take.samples_written * 1000 + rate - 1) / rate),
                                 44 + 2 * take.samples_written};
}

model::VoiceRecordingStatus active_recording_status(ActiveVoiceRecording& active) {
  model::VoiceRecordingStatus status;
  status.id = active.recording.take.manifest.id;
  status.stopped = active.recording.finished;
  status.state = capture_state(active.recording.capture);
  status.problem = active.problem;
  const double rate = status.state.sample_rate_hz ? status.state.sample_rate_hz : 1;
  status.maximum_seconds = std::min(double(kVoiceTakeMaxSamples) / rate, 3600.0);
  return status;
}

struct ActiveSlotGuard::Parts {
  std::unique_lock<std::mutex> lock;
  // The destructor compares against this count, so a guard taken while another exception is
  // already unwinding does not poison the slot when its own scope ends normally.
  int exceptions_at_start = 0;
};

ActiveSlotGuard::ActiveSlotGuard(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
ActiveSlotGuard::ActiveSlotGuard(ActiveSlotGuard&&) noexcept = default;
ActiveSlotGuard::~ActiveSlotGuard() {
  // Runs before parts_ is destroyed, so the flag is written with the mutex still held. A guard
  // that was moved from has null parts_ and does nothing.
  if (parts_ && std::uncaught_exceptions() > parts_->exceptions_at_start) active_slot().poisoned = true;
}
std::optional<ActiveVoiceRecording>& ActiveSlotGuard::slot() { return active_slot().entry; }

Result<ActiveSlotGuard> lock_active_recording() {
  auto parts = std::make_unique<ActiveSlotGuard::Parts>();
  parts->lock = std::unique_lock(active_slot().mutex);
  if (active_slot().poisoned) return make_error(kInterrupted);
  parts->exceptions_at_start = std::uncaught_exceptions();
  return ActiveSlotGuard(std::move(parts));
}

// Takes the slot's mutex, which is not recursive, so the calling thread must not already hold a
// guard. An empty slot or another take counts as success.
Result<void> release_finished_take(const std::string& take_id, const model::VoiceOwner& owner) {
  auto guard = lock_active_recording();
  if (!guard) return std::move(guard).take_error();
  auto& slot = guard->slot();
  if (!slot || slot->recording.take.manifest.id != take_id) return {};
  if (!(slot->owner == owner) || !slot->recording.finished)
    return make_error("Stop and finish this recording in its entry before reviewing it.");
  end_voice_capture(slot->recording);
  slot->recording.finished = true;
  // The slot is emptied only after this checkpoint succeeded. On failure the recording stays there
  // with its problem noted, and the call can be repeated.
  if (auto done = checkpoint_new_audio(slot->recording, VoiceClock::now()); !done) {
    slot->problem = done.error();
    return done;
  }
  dispose_voice_recording(slot->recording);
  slot.reset();
  return {};
}

namespace {

[[noreturn]] void run_recording_watchdog() {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::unique_lock lock(active_slot().mutex);
    if (active_slot().poisoned || !active_slot().entry) continue;
    auto& active = *active_slot().entry;
    auto& recording = active.recording;
    const auto now = VoiceClock::now();
    if (!recording.finished) {
      // duration_cast drops fractions: 2.9 seconds count as 2, so a checkpoint falls due from 3.0
      // seconds on and is written at the next wake-up, up to half a second later.
      if (capture_limit_reached_or_failed(recording.capture) ||
          duration_cast<seconds>(now - recording.last_keep_alive).count() >= 10) {
        end_voice_capture(recording);
        recording.finished = true;
      } else if (duration_cast<seconds>(now - recording.last_checkpoint).count() < 3) {
        active.problem.reset();
        continue;
      }
    }
    // A finished take still in the slot reaches this line in each round too, so audio whose last
    // checkpoint failed is tried again.
    if (auto done = checkpoint_new_audio(recording, now); !done) {
      end_voice_capture(recording);
      recording.finished = true;
      active.problem = done.error();
    } else {
      active.problem.reset();
    }
  }
}

}  // namespace

Result<void> spawn_recording_watchdog() {
  // The initialiser runs once even with concurrent callers, so at most one watchdog starts. A
  // failed start is remembered as well: later calls return the same error without another try.
  static const std::optional<std::string> outcome = []() -> std::optional<std::string> {
    try {
      std::thread([] {
        pthread_setname_np(pthread_self(), "voice-watchdog");  // thread names hold 15 bytes here
        run_recording_watchdog();
      }).detach();
      return std::nullopt;
    } catch (const std::system_error& error) {
      return std::string(error.what());
    }
  }();
  if (outcome) return make_error(*outcome);
  return {};
}

}  // namespace sorvel::audio
