// Records of recording from a microphone: the microphone list, a capture's state, and the
// records of World voice notes (the owner of a take, its manifest, its summary, the recording's
// status and an entry's drafts). Field tables in capture_records.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct MicrophoneInfo {
  std::string id;
  std::string label;
  bool is_default = false;
  bool operator==(const MicrophoneInfo&) const = default;
};
SORVEL_JSON_RECORD(MicrophoneInfo);

struct CaptureState {
  bool recording = false;
  bool paused = false;
  double seconds = 0;
  float peak_db = -120;
  float rms_db = -120;
  std::uint64_t segments = 0;
  std::uint32_t sample_rate_hz = 0;
  bool heard_anything = false;
  std::optional<std::string> error;
  bool limit_reached = false;
  bool operator==(const CaptureState&) const = default;
};
SORVEL_JSON_RECORD(CaptureState);

struct VoiceOwner {
  std::string world_file;
  std::string world_id;
  std::string entry_id;
  bool operator==(const VoiceOwner&) const = default;
};
SORVEL_JSON_RECORD(VoiceOwner);

// take.json of a World voice take; the reader refuses keys it does not know.
struct Manifest {
  std::uint32_t version = 1;
  std::string id;
  VoiceOwner owner;
  std::uint32_t sample_rate = 0;
  std::string created_at;
  bool operator==(const Manifest&) const = default;
};
SORVEL_JSON_RECORD(Manifest);

struct VoiceTakeSummary {
  std::string id;
  std::string created_at;
  std::uint32_t duration_ms = 0;
  std::uint64_t bytes = 44;
  bool operator==(const VoiceTakeSummary&) const = default;
};
SORVEL_JSON_RECORD(VoiceTakeSummary);

struct VoiceRecordingStatus {
  std::string id;
  bool stopped = false;
  CaptureState state;
  std::optional<std::string> problem;
  double maximum_seconds = 0;
};
SORVEL_JSON_RECORD(VoiceRecordingStatus);

struct VoiceDraftListing {
  std::vector<VoiceTakeSummary> drafts;
  std::uint64_t unreadable = 0;
};
SORVEL_JSON_RECORD(VoiceDraftListing);

}  // namespace sorvel::model
