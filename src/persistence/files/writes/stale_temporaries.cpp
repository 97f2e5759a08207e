/*
 * Walks a folder tree under the storage lock, with one Sweep carrying the cutoff and the counts
 * through the recursion.
 */
#include "src/persistence/files/writes/stale_temporaries.hpp"

#include <unistd.h>

#include <ctime>
#include <system_error>

#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/transactions/transaction_files.hpp"

namespace sorvel::persistence {
namespace {

// The starting folder is depth 0, so folders at depth 4 are still listed and those below them are
// not.
constexpr int kDeepest = 4;
constexpr std::size_t kMostEntries = 20'000;

bool is_retired_folder_name(std::string_view name) {
  return name.starts_with(kRetiredPrefix) && is_uuid(name.substr(kRetiredPrefix.size()));
}

struct Sweep {
  std::int64_t cutoff = 0;
  std::size_t visited = 0;
  std::size_t removed = 0;

  void folder(const std::filesystem::path& path, int depth) {
    auto entries = list_folder(path);
    if (!entries) return;
    for (const FolderEntry& entry : *entries) {
      // The count is shared by the whole walk, so past the limit each level still open stops at
      // its next entry.
      if (++visited > kMostEntries) return;
      const std::filesystem::path child = path / entry.name;
      const bool old = entry.modified.tv_sec < cutoff;
      if (entry.type == EntryType::File && old && is_write_temporary_name(entry.name)) {
        if (::unlink(child.c_str()) == 0) ++removed;
      } else if (entry.type == EntryType::Folder && old && is_retired_folder_name(entry.name)) {
        // remove_all removes links themselves and never follows them.
        std::error_code ignored;
        // On failure remove_all returns the largest uintmax_t, which is also above 0, so the error
        // code must be checked too. A whole folder counts as one removal.
        if (std::filesystem::remove_all(child, ignored) > 0 && !ignored) ++removed;
      } else if (entry.type == EntryType::Folder && depth < kDeepest) {
        folder(child, depth + 1);
      }
    }
  }
};

}  // namespace

std::size_t sweep_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds age) {
  StorageGuard guard = storage_lock();
  Sweep sweep;
  // At time 10,000 with an age of 3,600 the cutoff is 6,400: an entry changed at 6,399 is old, one
  // changed at 6,400 is not.
  sweep.cutoff = static_cast<std::int64_t>(std::time(nullptr)) - age.count();
  sweep.folder(folder, 0);
  return sweep.removed;
}

}  // namespace sorvel::persistence
