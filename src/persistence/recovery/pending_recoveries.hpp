// Finishing interrupted operations when a book or World is loaded: each owning subsystem, in a
// fixed order, finishes or rolls back what its marker describes; whatever is left is then
// refused by the gates (ensure_no_pending_recovery).
//
// Loaders call, under the storage lock: check_pending_recoveries, then the suggestion-store
// test, then ensure_no_pending_recovery.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/persistence/branches/lifecycle/branch_recovery_marker.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

// The recoveries that belong to other stores. Each is installed by its store at start-up; an
// empty slot finishes nothing, so its marker stays and the gate refuses the folder.
struct RecoveryHooks {
  using FolderRecovery = Result<void> (*)(const std::filesystem::path& folder);
  using RegistryRecovery = Result<void> (*)(const std::filesystem::path& registry);
  FolderRecovery cloud_update = nullptr;
  FolderRecovery independent_copy = nullptr;
  FolderRecovery suggestions = nullptr;
  RegistryRecovery series_transfer = nullptr;
  RegistryRecovery promotion_restore = nullptr;
  FolderRecovery entry_merge = nullptr;
  FolderRecovery companion = nullptr;
  FolderRecovery world_import = nullptr;

  // The owners of a branch acceptance as they are on disk now (book folder, World file and the
  // book, World and series identities); the branch store provides it.
  using OwnerResolver = Result<Owners> (*)(const std::filesystem::path& book_root,
                                           const std::filesystem::path& registry);
  OwnerResolver resolve_branch_owners = nullptr;
};
void set_recovery_hooks(const RecoveryHooks& hooks);
RecoveryHooks recovery_hooks();

// True exactly when a branch acceptance was finished.
Result<bool> check_pending_recoveries(const std::filesystem::path& folder);

// Rolls an interrupted manuscript image import back (or retires it when it had committed).
Result<void> finish_manuscript_import_recovery(const std::filesystem::path& folder);

// Refuses a folder inside the immutable "base" of an experimental branch.
Result<void> refuse_immutable_branch_base(const std::filesystem::path& folder);

// Branch acceptance recovery: true when an acceptance was finished, false without a marker.
Result<bool> finish_branch_recovery(const std::filesystem::path& folder,
                                    const std::filesystem::path& registry);

// Validates the owners and answers the owner map {"book", "world"}.
Result<TransactionOwners> check_recovery_owners(const Owners& owners);

// Removes the acceptance markers of every owner once the journal has ended.
Result<void> read_recovery_owners(const Record& record, const TransactionOwners& owners);

// The entry test of book commands that work on a project folder: the output guard and, for a
// branch working copy, its branch state. Answers the held storage lock.
using BranchStateCheck = Result<void> (*)(const std::filesystem::path& folder);
void set_branch_state_check(BranchStateCheck check);
Result<StorageGuard> check_project_folder_state(const std::filesystem::path& folder);
// The branch state test alone (passes while the branch store is not installed).
Result<void> check_branch_state(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
