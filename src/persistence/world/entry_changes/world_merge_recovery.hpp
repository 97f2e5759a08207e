// Recovery of an interrupted entry merge or deletion. Before its transaction commits, every
// folder that takes part gets the marker `.world-entry-merge-recovery.json` (linked into place
// from a written temporary, so a marker is never overwritten); the markers go only after the
// journal is gone. Opening any of those folders finishes the change: recovery proves that the
// owners are still the ones the marker names (a marker names folders, and recovery writes only to
// the folders the World and its books really have), that every marker agrees, lets the journal
// roll forward or back, and removes the markers.
#pragma once

#include <filesystem>
#include <optional>

#include "json/result.hpp"
#include "model/feature/world/world_operations.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kEntryMergeMarkerName = ".world-entry-merge-recovery.json";

Result<std::optional<model::EntryMergeRecoveryRecord>> read_entry_merge_marker(
    const std::filesystem::path& folder);
Result<model::EntryMergeRecoveryRecord> write_entry_merge_markers(const WorldOwnerInspection& inspection);
Result<void> remove_entry_merge_markers(const model::EntryMergeRecoveryRecord& marker);
// ".world-entry-merge-{id}" inside the World's folder.
Result<std::filesystem::path> entry_merge_transaction_folder(const model::EntryMergeRecoveryRecord& marker);

// The per-thread recovery slot: the marker whose recovery this thread is inspecting. The gate
// (`check_entry_merge_pending`) lets a marker equal to it pass on this thread, and no other.
void begin_recovering(const model::EntryMergeRecoveryRecord& marker);
void end_recovering();
bool is_recovering_any();
bool is_recovering_marker(const model::EntryMergeRecoveryRecord& marker);

// True when a pending change was finished or rolled back.
Result<bool> recover_entry_merge(const std::filesystem::path& folder);

// Puts the recovery among those that run when a book or World folder is opened.
void install_entry_merge_recovery();

}  // namespace sorvel::persistence
