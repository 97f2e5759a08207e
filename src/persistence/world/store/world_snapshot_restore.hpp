// Preparing the restore of a World snapshot (a gzip copy of `world.json` in the folder
// "world-snapshots" beside it): proving that it may go back over the current World and giving the
// exact bytes to write. Nothing is written here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kWorldSnapshotsFolderName = "world-snapshots";

struct PreparedWorldRestore {
  std::string bytes;            // the new content of the World file
  model::World world;           // the snapshot's World, `schemaVersion` raised to 37 when older
  std::string snapshot_sha256;  // of the decompressed snapshot, before any change made here
};

// "Invalid World branch identity: " and the reader's text.
std::string world_branch_identity_error(std::string_view reason);

// The caller holds the storage lock. A World owned by an experimental branch keeps the branch's
// identity whatever the snapshot carries; a snapshot with an identity goes back only into that
// branch's World; an older snapshot is raised to the current schema (written pretty, keys sorted);
// any other snapshot is written back byte for byte.
Result<PreparedWorldRestore> prepare_world_snapshot_restore(const std::filesystem::path& world_file,
                                                            std::string_view snapshot_name);

}  // namespace sorvel::persistence
