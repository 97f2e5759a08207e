/*
 * Wraps a journalled transaction in a marker file beside the registry, so that an interrupted
 * operation can be recognised and settled later. The marker is published before the transaction
 * starts and removed only once the journal is gone. Both kinds of registry operation are recovered
 * through one call, which a new operation makes before it plans anything.
 */
#include "src/persistence/world/series_transfer/registry_operation.hpp"

#include <unistd.h>

#include <cerrno>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/world/promotion/promotion_restore_apply.hpp"
#include "src/persistence/world/series_transfer/series_transfer_apply.hpp"
#include "src/persistence/world/series_transfer/world_media_tree.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

Result<fs::path> registry_folder(const fs::path& registry, const char* missing) {
  auto folder = parent_of(registry);
  if (!folder) return make_error(missing);
  return folder->empty() ? fs::path(".") : *folder;
}

// Stops at the first failure, so a transfer that cannot be settled keeps the promotion recovery
// from running.
Result<void> recover_registry_operations(const fs::path& registry) {
  if (auto r = recover_series_transfer(registry); !r) return std::move(r).take_error();
  if (auto r = recover_promotion_restore(registry); !r) return std::move(r).take_error();
  return {};
}

Result<void> remove_registry_marker(const fs::path& registry, const std::string& marker,
                                    const char* missing_folder, const char* step) {
  auto folder = registry_folder(registry, missing_folder);
  if (!folder) return std::move(folder).take_error();
  storage_step(step);
  // A marker that is already gone counts as removed, so the removal can be repeated after an
  // interruption. The outcome of the folder sync is not passed on.
  if (::unlink((*folder / marker).c_str()) != 0 && errno != ENOENT) return make_error(os_error_text(errno));
  (void)sync_folder(*folder);
  return {};
}

Result<std::optional<std::string>> read_registry_marker(const fs::path& marker) {
  auto present = inspect_path(marker);
  if (!present) return std::move(present).take_error();
  if (!*present) return std::optional<std::string>();
  auto bytes = read_optional_regular_file(marker);
  if (!bytes) return std::move(bytes).take_error();
  // The marker was there a moment ago, so its absence now is an error and not the ordinary
  // "nothing pending" answer above.
  if (!bytes->has_value()) return make_error("The required file is missing: " + marker.string());
  return std::move(*bytes);
}

Result<void> commit_marked_transaction(const fs::path& registry, const std::string& marker,
                                       const char* missing_folder, const std::string& record_text,
                                       const char* removal_step, const fs::path& journal,
                                       const TransactionOwners& roots, const std::vector<FileChange>& files,
                                       const std::vector<DirectoryChange>& directories) {
  auto folder = registry_folder(registry, missing_folder);
  if (!folder) return std::move(folder).take_error();
  // Must come before the commit: from here on, a crash leaves a marker that tells recovery what
  // was under way. The temporary file sits in the same folder because a hard link cannot cross
  // file systems.
  if (auto published =
          publish_new_file_by_link(*folder / (new_uuid_v4() + ".tmp"), *folder / marker, record_text);
      !published)
    return std::move(published).take_error();
  // The result is held back, since a failed commit still needs the marker dealt with. If the
  // journal is gone the marker goes too, even when the commit failed; if it remains, both stay and
  // the result is returned as it is.
  auto committed = commit_file_transaction(journal, roots, files, directories);
  auto left = inspect_path(journal);
  if (!left) return std::move(left).take_error();
  if (!*left)
    if (auto removed = remove_registry_marker(registry, marker, missing_folder, removal_step); !removed)
      return std::move(removed).take_error();
  return committed;
}

}  // namespace sorvel::persistence
