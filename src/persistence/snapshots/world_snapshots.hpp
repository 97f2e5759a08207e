// The history of a World: gzip copies of its `world.json` in the folder "world-snapshots" beside
// it, taken by hand or before a change, listed, read, and put back after a review that the
// restore checks again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"
#include "model/feature/feature.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

// The folder beside the World file (a bare name: "world-snapshots" in the current folder).
std::filesystem::path world_snapshots_dir(const std::filesystem::path& world_file);

// The words of every entry's summary, body and field values and of every event's note.
std::uint64_t world_word_count(const model::World& world);

// The saved file's own bytes, once they read as a World. Takes no lock (callers that change the
// World hold the storage lock).
Result<model::SnapshotMeta> snapshot_saved_world(const std::filesystem::path& world_file,
                                                 std::string_view reason);

// Keeps the raw bytes of a World file that no longer reads as a World in its snapshot folder as
// "<time>-unreadable-world.json" (a counter added when that name is taken): never listed, never
// written over. Answers whether the copy was made.
bool keep_unreadable_world_copy(const std::filesystem::path& world_file, std::string_view bytes);

// Under the storage lock: the bytes that saving `world` at `world_file` would write.
Result<model::SnapshotMeta> snapshot_world_document(const std::filesystem::path& world_file,
                                                    const model::World& world, std::string_view reason);

// Newest first; never fails.
std::vector<model::SnapshotMeta> list_world_snapshot_folder(const std::filesystem::path& world_file);

struct WorldSnapshotRead {
  std::string bytes;
  model::World world;
};
Result<WorldSnapshotRead> read_world_snapshot_file(const std::filesystem::path& world_file,
                                                   std::string_view file);

// What the author confirms before a World goes back to a snapshot (its World file canonical);
// sent back unchanged. The model's record, unknown keys refused.
using WorldRestoreReview = model::WorldRestoreReview;

// Both under the storage lock; the callers hold the live-session guard first.
Result<WorldRestoreReview> compute_world_restore_review(const std::filesystem::path& world_file,
                                                        std::string_view file);
Result<model::World> write_restored_world_snapshot(const std::filesystem::path& world_file,
                                                   std::string_view file, const WorldRestoreReview& expected);

}  // namespace sorvel::persistence
