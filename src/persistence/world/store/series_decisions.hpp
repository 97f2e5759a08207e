// Saving the shared review decisions of a series World against the World the author reviewed.
#pragma once

#include <filesystem>
#include <vector>

#include "json/result.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

// Under the storage lock and then the World save lock, held across the read, the comparison and
// the save: the stored World must equal `expected` (an absent or older `schemaVersion` counting
// as the current one), every decision must belong to it; its decisions are then replaced whole,
// `updatedAt` renewed, and the World saved. Answers the World as saved.
Result<model::World> series_decisions_save(const std::filesystem::path& world_file,
                                           const model::World& expected,
                                           const std::vector<model::WorldAssistanceDecision>& decisions);

}  // namespace sorvel::persistence
