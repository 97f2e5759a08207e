// Voice notes recorded on a World entry. A take is a folder in the private drafts folder
// (~/.sorvel/world-voice-drafts/<take id>) holding its manifest (take.json) and the audio as
// numbered raw 16-bit checkpoint files, each complete and flushed before it takes its name, so a
// crash, a closed window or a lost microphone costs at most the last few seconds. At most one
// recording, the active one, exists in the process; a watchdog thread writes its checkpoints and
// finishes it when the front end stops asking about it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "json/result.hpp"
#include "model/narration/capture_records.hpp"
#include "src/audio/capture/capture.hpp"

namespace sorvel::audio {

using VoiceClock = std::chrono::steady_clock;

inline constexpr std::uint64_t kVoiceTakeMaxSamples = 33'554'410;  // a WAV of at most 64 MiB
inline constexpr std::uint64_t kVoiceTakeMaxBytes = 67'108'864;

struct VoiceTakeWriter {
  std::filesystem::path folder;
  model::Manifest manifest;
  std::uint64_t samples_written = 0;
  std::uint64_t checkpoints_written = 0;
};

struct VoiceRecording {
  CaptureHandle capture;
  VoiceTakeWriter take;
  VoiceClock::time_point last_checkpoint;
  VoiceClock::time_point last_keep_alive;
  std::uint64_t consumed_samples = 0;
  bool finished = false;
};

struct ActiveVoiceRecording {
  VoiceRecording recording;
  model::VoiceOwner owner;
  std::optional<std::string> problem;
};

// The text of a system error as the platform words it: the I/O error text of the recordings and
// drafts (the file helpers they call word theirs the same way).
std::string voice_recording_error_to_string(int error);

// Folder and file checks shared with the drafts.
Result<void> require_local_folder(const std::filesystem::path& path);
Result<void> ensure_recording_folder(const std::filesystem::path& path);
Result<std::string> read_local_recording_file(const std::filesystem::path& path, std::uint64_t limit);
std::string checkpoint_name(std::uint64_t index);  // "00000007.pcm"

Result<model::VoiceOwner> resolve_voice_owner(const std::filesystem::path& world_file,
                                              const std::string& world_id, const std::string& entry_id);
Result<std::filesystem::path> voice_drafts_root();

Result<VoiceRecording> start_voice_recording(const std::filesystem::path& drafts,
                                             const model::VoiceOwner& owner,
                                             const std::optional<std::string>& device_id);
Result<void> append_voice_checkpoint(VoiceTakeWriter& take, std::span<const float> samples);
Result<void> checkpoint_new_audio(VoiceRecording& recording, VoiceClock::time_point now);
Result<void> pause_voice_recording(VoiceRecording& recording, VoiceClock::time_point now);
void end_voice_capture(VoiceRecording& recording);
model::VoiceTakeSummary summarize_take(const VoiceTakeWriter& take);
model::VoiceRecordingStatus active_recording_status(ActiveVoiceRecording& active);
void dispose_voice_recording(VoiceRecording& recording);

// The active slot, held while a guard lives. A holder that fails (an exception leaves its scope)
// breaks the slot for the rest of the process.
class ActiveSlotGuard {
 public:
  std::optional<ActiveVoiceRecording>& slot();
  ActiveSlotGuard(ActiveSlotGuard&&) noexcept;
  ~ActiveSlotGuard();
  struct Parts;
  explicit ActiveSlotGuard(std::unique_ptr<Parts> parts);

 private:
  std::unique_ptr<Parts> parts_;
};
Result<ActiveSlotGuard> lock_active_recording();

Result<void> release_finished_take(const std::string& take_id, const model::VoiceOwner& owner);
Result<void> spawn_recording_watchdog();

}  // namespace sorvel::audio
