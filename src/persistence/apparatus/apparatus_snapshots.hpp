// The apparatus's history: gzip copies of `apparatus.json` in the project's folder
// `apparatus-snapshots`, taken, listed and restored under the storage lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"

namespace sorvel::persistence {

inline constexpr const char* kApparatusSnapshotsFolder = "apparatus-snapshots";

// None when there is no `apparatus.json`; a file that does not parse is never kept.
Result<std::optional<model::SnapshotMeta>> snapshot_apparatus(const std::filesystem::path& project,
                                                              std::string_view reason);

// Newest first; empty without a snapshot folder.
std::vector<model::SnapshotMeta> list_apparatus_snapshots(const std::filesystem::path& project);

// Checks the name and the snapshot, keeps the current file as a "pre-restore" snapshot, then puts
// the snapshot's bytes back as they were. The record is answered as stored (not upgraded).
Result<model::ApparatusFile> restore_apparatus_snapshot(const std::filesystem::path& project,
                                                        std::string_view file);

}  // namespace sorvel::persistence
