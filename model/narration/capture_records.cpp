// Field tables of the recording records.
#include "model/narration/capture_records.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Identifier and label are separate keys, so a label can change without touching the id that code
// refers to.
SORVEL_JSON_RECORD_TABLE(MicrophoneInfo, "MicrophoneInfo", j::RecordOptions{},
                         j::field<&MicrophoneInfo::id>("id"), j::field<&MicrophoneInfo::label>("label"),
                         j::field<&MicrophoneInfo::is_default>("isDefault"));

// `error` is written as null when there is none, so the front end finds the same keys in every
// state. Reaching the limit has its own flag and need not be reported as an error.
SORVEL_JSON_RECORD_TABLE(CaptureState, "CaptureState", j::RecordOptions{},
                         j::field<&CaptureState::recording>("recording"),
                         j::field<&CaptureState::paused>("paused"),
                         j::field<&CaptureState::seconds>("seconds"),
                         j::field<&CaptureState::peak_db>("peakDb"), j::field<&CaptureState::rms_db>("rmsDb"),
                         j::field<&CaptureState::segments>("segments"),
                         j::field<&CaptureState::sample_rate_hz>("sampleRateHz"),
                         j::field<&CaptureState::heard_anything>("heardAnything"),
                         j::field<&CaptureState::error>("error", j::optional, j::null_when_absent),
                         j::field<&CaptureState::limit_reached>("limitReached"));

// This table and the manifest's are the two here that refuse unknown keys; the others use the
// default options.
SORVEL_JSON_RECORD_TABLE(VoiceOwner, "VoiceOwner", j::RecordOptions{.refuse_unknown = true},
                         j::field<&VoiceOwner::world_file>("worldFile"),
                         j::field<&VoiceOwner::world_id>("worldId"),
                         j::field<&VoiceOwner::entry_id>("entryId"));

// A manifest with one extra key is refused as a whole, so a key added here yields manifests that a
// reader with the shorter table cannot open.
SORVEL_JSON_RECORD_TABLE(Manifest, "Manifest", j::RecordOptions{.refuse_unknown = true},
                         j::field<&Manifest::version>("version"),
                         j::field<&Manifest::id>("id"), j::field<&Manifest::owner>("owner"),
                         j::field<&Manifest::sample_rate>("sampleRate"),
                         j::field<&Manifest::created_at>("createdAt"));

// The length is in milliseconds, while the recording state and status count in seconds: a take of
// 90 seconds has `durationMs` 90000.
SORVEL_JSON_RECORD_TABLE(VoiceTakeSummary, "VoiceTakeSummary", j::RecordOptions{},
                         j::field<&VoiceTakeSummary::id>("id"),
                         j::field<&VoiceTakeSummary::created_at>("createdAt"),
                         j::field<&VoiceTakeSummary::duration_ms>("durationMs"),
                         j::field<&VoiceTakeSummary::bytes>("bytes"));

// `problem` stands apart from the `error` of a capture state and is likewise written as null when
// absent. `maximumSeconds` travels with each status, so a reader needs no copy of the limit.
SORVEL_JSON_RECORD_TABLE(VoiceRecordingStatus, "VoiceRecordingStatus", j::RecordOptions{},
                         j::field<&VoiceRecordingStatus::id>("id"),
                         j::field<&VoiceRecordingStatus::stopped>("stopped"),
                         j::field<&VoiceRecordingStatus::state>("state"),
                         j::field<&VoiceRecordingStatus::problem>("problem", j::optional, j::null_when_absent),
                         j::field<&VoiceRecordingStatus::maximum_seconds>("maximumSeconds"));

// What could not be read has its own key beside the drafts, so one listing can report both.
SORVEL_JSON_RECORD_TABLE(VoiceDraftListing, "VoiceDraftListing", j::RecordOptions{},
                         j::field<&VoiceDraftListing::drafts>("drafts"),
                         j::field<&VoiceDraftListing::unreadable>("unreadable"));

}  // namespace sorvel::model
