/*
 * Reads and stores the series registry and answers questions about lists already in memory.
 * `load_series_list` settles interrupted work before reading, while `read_series_file` reads the
 * file as it stands, and `write_series_registry` refuses to store while a marker is pending. The
 * three share the storage lock, and the first calls the second while holding it, so the same
 * thread must be able to take that lock again.
 */
#include "src/persistence/series/series_list.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_rename_plan.hpp"

namespace sorvel::persistence {

Result<std::vector<model::Series>> load_series_list(const fs::path& registry) {
  StorageGuard guard = storage_lock();
  const RecoveryHooks hooks = recovery_hooks();
  for (RecoveryHooks::RegistryRecovery step : {hooks.series_transfer, hooks.promotion_restore}) {
    // A hook may be null when no recovery is installed for it; the marker checks below then decide
    // whether reading may go on.
    if (step != nullptr) {
      if (auto r = step(registry); !r) return std::move(r).take_error();
    }
  }
  // The rename recovery is called directly and not through a hook, so it runs on every load.
  if (auto r = recover_series_rename(registry); !r) return std::move(r).take_error();
  // A marker that no installed recovery settled would leave a half-written registry readable.
  if (auto r = check_series_transfer_pending(registry); !r) return std::move(r).take_error();
  if (auto r = check_promotion_restore_pending(registry); !r) return std::move(r).take_error();
  return read_series_file(registry);
}

Result<std::vector<model::Series>> read_series_file(const fs::path& registry) {
  StorageGuard guard = storage_lock();
  // Only a registry that is not there is the empty list: one that cannot be inspected is not
  // read as empty, or the next change would store a list without its series.
  auto info = followed_metadata(registry);
  // Two results are nested here: a failed inspection falls through to the read below, while a
  // successful one without metadata means there is no file.
  if (info && !info->has_value()) return std::vector<model::Series>();
  // Read whole: the registry is written at any size, so a long one must read back.
  auto bytes = read_whole_file(registry, FileKind::Settings, Links::Follow);
  if (!bytes) return make_error("Your series list could not be read.");
  auto list = json::read_text<std::vector<model::Series>>(*bytes);
  if (!list) return make_error("Your series list file appears to be damaged and could not be read.");
  return std::move(*list);
}

Result<void> write_series_registry(const fs::path& registry, const std::vector<model::Series>& series) {
  StorageGuard guard = storage_lock();
  // Both markers are checked before anything on disk is touched. They are only checked here;
  // settling them is the work of `load_series_list`.
  if (auto r = check_series_transfer_pending(registry); !r) return r;
  if (auto r = check_promotion_restore_pending(registry); !r) return r;
  const auto folder = parent_of(registry);
  // A bare file name such as "series.json" has an empty parent, and then there is no folder to
  // create.
  if (!folder || (!folder->empty() && !make_folders(*folder)))
    return make_error("The Sorvel settings folder could not be created.");
  if (!write_json_atomically(registry, series)) return make_error("Your series list could not be saved.");
  return {};
}

std::vector<model::SeriesBookRef> sorted_series_members(const model::Series& series) {
  // Sorting a copy leaves the stored order alone. Positions 2, 1, 1 come out as 1, 1, 2, with the
  // two equal ones in their stored order.
  std::vector<model::SeriesBookRef> members = series.books;
  std::stable_sort(
      members.begin(), members.end(),
      [](const model::SeriesBookRef& a, const model::SeriesBookRef& b) { return a.position < b.position; });
  return members;
}

// The pointers lead into the caller's `series` vector and are valid only while it lives and is not
// resized. The folder must already be canonical, since only the member paths are canonicalised
// here.
std::vector<const model::Series*> series_owning_book(const std::vector<model::Series>& series,
                                                     const fs::path& canonical_folder) {
  std::vector<const model::Series*> owners;
  for (const model::Series& one : series) {
    for (const model::SeriesBookRef& member : one.books) {
      auto canonical = canonical_path(member.project_path);
      if (canonical && *canonical == canonical_folder) {
        owners.push_back(&one);
        // Stops at the first match, so a series that lists the same book twice is still added
        // once.
        break;
      }
    }
  }
  return owners;
}

bool series_uses_world_file(const std::filesystem::path& world_file,
                            const std::filesystem::path& canonical_world_file, const model::Series& series) {
  if (!series.world_path) return false;
  // The stored path is joined but not canonicalised, so "/w/Aria" gives "/w/Aria/world.json",
  // which is then held against both forms of the World file.
  const std::string shared = (std::filesystem::path(*series.world_path) / "world.json").string();
  return same_path_by_components(shared, world_file.string()) ||
         same_path_by_components(shared, canonical_world_file.string());
}

}  // namespace sorvel::persistence
