// The nine synthesized soundscapes of the ambient library: each made once, deterministically
// from its id, into a 48-second mono WAV that loops without a seam, and kept in the ambient
// data folder ("ambient-presets/v1/<id>.wav").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

struct AmbientPreset {
  std::string_view name;
  std::string_view category;
};

inline constexpr std::uint64_t kAmbientPresetFileBytes = 2'304'044;  // 44-byte header, 1,152,000 samples

// Ids are matched byte for byte ("Rain" is no preset).
std::optional<AmbientPreset> find_ambient_preset(std::string_view id);

// The whole WAV file of a preset (the id must be a preset's).
std::string synthesize_ambient_preset(std::string_view id);

// The canonical path of the preset's file, written when missing or not intact. Errors:
// "ambient:unsupported" (no such preset), "ambient:write", "ambient:read".
Result<std::filesystem::path> ensure_ambient_preset_file(const std::filesystem::path& data_folder,
                                                         std::string_view id);

}  // namespace sorvel::persistence
