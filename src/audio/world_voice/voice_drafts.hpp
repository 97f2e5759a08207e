// The drafts of World voice notes: every take stays in the drafts folder until it is archived,
// also one whose recording ended in a crash. For one entry its drafts are listed, one is joined
// into a WAV file (to become a voice asset of the World), or archived. Every operation checks the
// take folder (identity, owner, manifest, an unbroken run of checkpoints, sizes) before trusting
// anything in it; none changes a file inside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/narration/capture_records.hpp"

namespace sorvel::audio {

struct OpenedVoiceDraft {
  std::filesystem::path folder;
  model::Manifest manifest;
  std::vector<std::filesystem::path> checkpoints;
};

struct VoiceDraftAudio {
  std::string id;
  std::string created_at;
  std::uint64_t bytes = 0;
  std::uint32_t duration_ms = 0;
  std::string wav;
};

Result<model::VoiceDraftListing> list_voice_drafts(const std::filesystem::path& drafts,
                                                   const model::VoiceOwner& owner);
Result<OpenedVoiceDraft> open_voice_draft(const std::filesystem::path& drafts, const std::string& take_id,
                                          const model::VoiceOwner& owner);
Result<VoiceDraftAudio> recover_voice_draft_audio(const std::filesystem::path& drafts,
                                                  const std::string& take_id, const model::VoiceOwner& owner);
Result<void> archive_voice_draft(const std::filesystem::path& drafts, const std::string& take_id,
                                 const model::VoiceOwner& owner);

}  // namespace sorvel::audio
