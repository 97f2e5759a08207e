/*
 * Keeps a copy of the stored World record as it stands on disk: under the storage lock it reads
 * the bytes, proves that they parse, and writes the same bytes to the snapshots folder with a
 * reason and a millisecond time.
 */
#include "src/persistence/world_store/world_snapshots.hpp"

#include <chrono>

#include "model/world/world_document.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "src/persistence/world_store/world_snapshot_restore.hpp"

namespace sorvel::persistence {

Result<void> snapshot_saved_world(const std::filesystem::path& world_file, std::string_view reason) {
  // Taken before the read, so code that takes the same lock cannot rewrite the World between the
  // read and the snapshot.
  auto lock = storage_lock();
  auto folder = parent_of(world_file);
  // An empty parent would make the snapshot path relative to the working directory.
  if (!folder || folder->empty())
    return make_error("Could not read the saved world file, so no snapshot was taken.");
  auto text = read_file(world_file, FileKind::Record, Links::Refuse);
  if (!text) return make_error("Could not read the saved world file, so no snapshot was taken.");
  // A damaged file is never kept as a snapshot.
  if (!model::world_from_json_bytes(*text))
    return make_error("The saved world file could not be read as a valid world, so no snapshot was taken.");
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  auto written = write_snapshot(*folder / std::string(kWorldSnapshotsFolderName), *text, 0, reason, now);
  if (!written) return std::move(written).take_error();
  return {};
}

}  // namespace sorvel::persistence
