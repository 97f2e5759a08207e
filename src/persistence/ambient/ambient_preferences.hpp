// The ambient player's preferences file, "ambient-playback.json" in the ambient data folder: read
// with the defaults when it is missing, saved only over the revision the caller last saw.
#pragma once

#include <filesystem>
#include <optional>

#include "json/result.hpp"
#include "model/feature/ambient_preferences.hpp"

namespace sorvel::persistence {

inline constexpr const char* kAmbientPlaybackFile = "ambient-playback.json";

Result<void> validate_ambient_preferences(const model::AmbientPreferences& preferences);
Result<model::AmbientPreferences> read_ambient_preferences(const std::filesystem::path& data_folder);
Result<model::AmbientPreferences> save_ambient_preferences(
    const std::filesystem::path& data_folder, std::uint64_t expected_revision, double volume, bool muted,
    std::optional<model::AmbientRepeatMode> repeat_mode);

}  // namespace sorvel::persistence
