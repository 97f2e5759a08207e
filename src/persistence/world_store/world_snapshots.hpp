// Snapshots of the saved `world.json`, kept in the folder "world-snapshots" beside it before a
// command rewrites the World as a whole, so that the author can go back to it.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

// Under the storage lock: the saved World file, which must read as a World, kept as a snapshot
// labelled with the reason.
Result<void> snapshot_saved_world(const std::filesystem::path& world_file, std::string_view reason);

}  // namespace sorvel::persistence
