// The audio of World voice memos: an incoming recording is checked by decoding it whole (WAV,
// MP3, M4A or FLAC; at most 64 MiB, one hour, 1–8 channels at 8–192 kHz, finite samples) and
// stored byte for byte as "voice-<uuid>.<ext>" in the World's assets folder; a stored recording
// is read back for playback with its duration and a 256-value waveform, or copied out to a file
// of the author's choice. "world.json" is never written here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kVoiceAudioBytesLimit = 67'108'864;   // 64 MiB
inline constexpr std::uint64_t kVoiceAudioBase64Limit = 89'478'488;  // its Base64 length

struct VoiceAnalysis {
  std::vector<std::uint16_t> peaks;  // 256 values
  std::uint32_t duration_ms = 0;
};

struct StoredVoiceAsset {
  std::string asset;
  VoiceAnalysis analysis;
};

struct LoadedVoiceAsset {
  std::string bytes;
  VoiceAnalysis analysis;
};

// "wav", "mp3", "m4a" or "flac" for a name "voice-" + canonical lower-case UUID + "." + that.
std::optional<std::string> voice_asset_extension(std::string_view name);

// "world" beside the World file, in the canonical folder; refused when it exists and is not a
// plain folder ("The World assets folder must be a local directory.").
Result<std::filesystem::path> world_voice_assets_dir(const std::filesystem::path& world_file);

// Decodes the recording whole and measures it; `extension` in lower case.
Result<VoiceAnalysis> analyse_voice_audio(std::string_view bytes, std::string_view extension);

// Takes each decoded buffer that passed the checks: its rate, its channel count and its samples,
// interleaved. A failure stops the decoding and becomes its answer.
using VoiceBufferTaker =
    std::function<Result<void>(int rate, int channels, std::span<const float> interleaved)>;

// The same decoding and checks, with every buffer that passed them handed to `take` as well.
Result<VoiceAnalysis> decode_voice_audio(std::string_view bytes, std::string_view extension,
                                         const VoiceBufferTaker& take);

using VoiceBase64Decoder = Result<std::string> (*)(std::string_view text);

Result<StoredVoiceAsset> store_voice_asset(const std::filesystem::path& world_file,
                                           std::string_view expected_world_id, std::string_view name,
                                           std::string_view base64, VoiceBase64Decoder decode);
Result<std::string> read_voice_asset_bytes(const std::filesystem::path& world_file, std::string_view name);
Result<LoadedVoiceAsset> load_voice_asset(const std::filesystem::path& world_file, std::string_view name);
Result<void> export_voice_asset(const std::filesystem::path& world_file, std::string_view name,
                                const std::filesystem::path& output_path);

}  // namespace sorvel::persistence
