// The audio of World voice memos: store a recording, read one back for playback, export one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "src/app/app_context.hpp"
#include "src/persistence/voice/voice_assets.hpp"

namespace sorvel::commands {

// What storing a voice asset answers: the new file's name, its duration and its 256 peaks.
struct StoredVoiceAsset {
  std::string asset;
  std::uint32_t duration_ms = 0;
  std::vector<std::uint16_t> peaks;
  bool operator==(const StoredVoiceAsset&) const = default;
};
SORVEL_JSON_RECORD(StoredVoiceAsset);

// What reading a voice asset answers: its bytes as standard base64, its duration and its peaks.
struct VoiceAudioPayload {
  std::string base64;
  std::uint32_t duration_ms = 0;
  std::vector<std::uint16_t> peaks;
  bool operator==(const VoiceAudioPayload&) const = default;
};
SORVEL_JSON_RECORD(VoiceAudioPayload);

StoredVoiceAsset stored_voice_asset_answer(const persistence::StoredVoiceAsset& stored);

void register_world_voice_audio_commands(app::AppContext& app);

}  // namespace sorvel::commands
