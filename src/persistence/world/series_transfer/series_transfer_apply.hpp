// Preparing, trying and applying a series transfer, and finishing one that was interrupted. The
// apply writes its record `.world-series-transfer.json` beside the registry (created by a link,
// never over another) and commits the shared World folder, the promoted book's World removal and
// the registry's new `worldPath` as one journalled transaction; the recovery checks that the
// registry, the books and the destination are still the ones the record names before it finishes
// or rolls the journal back.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"

namespace sorvel::persistence {

// Pending recoveries finished first; a new World id and time.
Result<model::SeriesTransferReview> prepare_series_transfer(const std::filesystem::path& registry,
                                                            const model::series_transfer::Request& request);

// Answers the shared World as written.
Result<json::Value> apply_series_transfer(const std::filesystem::path& registry,
                                          const model::SeriesTransferReview& review);

// True when a pending transfer was finished or rolled back, false when none was pending.
Result<bool> recover_series_transfer(const std::filesystem::path& registry);
Result<void> remove_series_transfer_marker(const std::filesystem::path& registry);

// Installs the recovery into the registry recoveries and the trial transfer of the seed choices.
void install_series_transfer_recovery();

}  // namespace sorvel::persistence
