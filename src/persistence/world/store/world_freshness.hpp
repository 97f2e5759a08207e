// The freshness check of everything written from a World (plates, pictures, design files): the
// World the author is looking at must be the World saved on disk. The saved `updatedAt` is
// ignored, and an absent or older `schemaVersion` counts as the current one on both sides.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kWorldMissing = "The World is missing.";

// Whether `expected` is `saved` but for the two normalised fields; neither is changed.
bool same_saved_world(const model::World& saved, const model::World& expected);

// Reads the saved World behind its gates and compares it with `expected`: the gate's refusal,
// "The World is missing." without a saved World, `changed` when they differ, else the saved World.
Result<model::World> check_world_freshness(const std::filesystem::path& world_file,
                                           const model::World& expected, std::string_view changed);

}  // namespace sorvel::persistence
