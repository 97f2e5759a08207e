/*
 * Keeps a batch export hidden and locked until it is complete. begin clears what ended exports
 * left, takes a lock file and makes the hidden folder; the caller fills path() and then calls
 * publish, which renames it to the first free name. An object destroyed without a successful
 * publish deletes its folder. done_ tells whether that cleanup is still owed, and a move passes
 * the duty to the new object.
 */
#include "src/export/common/folders/staged_export_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/lock_probe.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".incomplete";
constexpr std::string_view kLockSuffix = ".lock";
// A UUID as text: 32 hex digits and 4 hyphens.
constexpr std::size_t kUuidLength = 36;

// ".<name>.<uuid>.incomplete", as begin makes it.
bool is_staged_name(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kSuffix)) return false;
  const std::string_view rest = name.substr(0, name.size() - kSuffix.size());
  // The leading dot, the dot before the UUID and the UUID need 38 characters, and the size test
  // also keeps the index from wrapping below zero. For ".Book.<uuid>" the rest has 42 characters,
  // so the dot is looked for at index 5.
  if (rest.size() < kUuidLength + 2 || rest[rest.size() - kUuidLength - 1] != '.') return false;
  return persistence::is_uuid(rest.substr(rest.size() - kUuidLength));
}

fs::path lock_file_of(const fs::path& folder) { return folder.string() + std::string(kLockSuffix); }

// The lock file is made before its folder and goes after the folder has left, so a folder
// without one, or with one nobody holds, belongs to an export that ended.
void remove_ended_exports(const fs::path& parent) {
  auto entries = persistence::list_folder(parent);
  // Clearing up is best effort: a parent that cannot be listed does not stop the new export.
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (entry.type != persistence::EntryType::Folder || !is_staged_name(entry.name)) continue;
    const fs::path folder = parent / entry.name;
    const fs::path lock_file = lock_file_of(folder);
    auto there = persistence::link_metadata(lock_file);
    // When the lock file's state cannot be read, the export may still be running, so its folder
    // stays.
    if (!there) continue;
    // Held until the folder and its lock file are gone.
    const std::optional<persistence::FileLock> held =
        there->has_value() ? persistence::try_lock_existing_file(lock_file) : std::nullopt;
    if (there->has_value() && !held) continue;  // still being written
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ::unlink(lock_file.c_str());
  }
}

}  // namespace

Result<StagedExportFolder> StagedExportFolder::begin(const fs::path& base) {
  persistence::StorageGuard guard = persistence::storage_lock();
  if (!base.has_parent_path()) return make_error("Export folder needs a parent");
  if (!base.has_filename()) return make_error("Export folder needs a name");
  const fs::path parent = base.parent_path();
  // The gate comes before the parent is made and before old folders are removed, so a refusal
  // leaves the disk as it was.
  if (auto r = persistence::ensure_output_outside_pending_recovery(parent); !r)
    return std::move(r).take_error();
  if (auto made = persistence::make_folders(parent); !made) return std::move(made).take_error();
  remove_ended_exports(parent);
  const fs::path folder =
      parent / ("." + base.filename().string() + "." + persistence::new_uuid_v4() + std::string(kSuffix));
  const fs::path lock_file = lock_file_of(folder);
  auto lock = persistence::lock_file_exclusively(lock_file);
  if (!lock) return std::move(lock).take_error();
  if (::mkdir(folder.c_str(), 0777) != 0) {
    // Saved first, because unlink may overwrite errno.
    const int error = errno;
    ::unlink(lock_file.c_str());
    return make_error(persistence::os_error_text(error));
  }
  return StagedExportFolder(base, folder, lock_file, std::move(*lock));
}

StagedExportFolder::StagedExportFolder(fs::path base, fs::path folder, fs::path lock_file,
                                       persistence::FileLock lock)
    : base_(std::move(base)), folder_(std::move(folder)), lock_file_(std::move(lock_file)) {
  lock_.emplace(std::move(lock));
}

StagedExportFolder::StagedExportFolder(StagedExportFolder&& other) noexcept
    : base_(std::move(other.base_)),
      folder_(std::move(other.folder_)),
      lock_file_(std::move(other.lock_file_)),
      done_(std::exchange(other.done_, true)) {
  // Moving out of an optional leaves it engaged, so the source is also reset below.
  if (other.lock_) lock_.emplace(std::move(*other.lock_));
  other.lock_.reset();
}

StagedExportFolder::~StagedExportFolder() {
  // The lock is a member and is released only after this body has run, so the folder stays claimed
  // while it is being deleted.
  if (done_) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  ::unlink(lock_file_.c_str());
}

Result<fs::path> StagedExportFolder::publish() {
  persistence::StorageGuard guard = persistence::storage_lock();
  for (int n = 1; n <= 10000; ++n) {
    const fs::path candidate = n == 1 ? base_ : fs::path(base_.string() + "-" + std::to_string(n));
    // A folder a pending recovery may yet restore is never written into.
    if (auto r = persistence::ensure_output_outside_pending_recovery(candidate); !r)
      return std::move(r).take_error();
    if (persistence::rename_without_replacing(folder_, candidate) == 0) {
      // The hidden name no longer exists, so the destructor has nothing to remove. On the error
      // returns this stays false and the folder is still cleaned up.
      done_ = true;
      ::unlink(lock_file_.c_str());
      (void)persistence::sync_folder(base_.parent_path());
      return candidate;
    }
    // Renaming onto a filled folder may report ENOTEMPTY instead of EEXIST, so both mean that the
    // name is taken.
    if (errno != EEXIST && errno != ENOTEMPTY) return make_error(persistence::os_error_text(errno));
  }
  return make_error("Too many exports already use this name. Choose another export folder.");
}

}  // namespace sorvel::exporting
