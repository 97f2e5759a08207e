/*
 * Finishes work that was interrupted partway through several files, and keeps a folder closed
 * while that cannot be done. check_pending_recoveries runs the installed hooks and the manuscript
 * import recovery in a fixed order, stops at the first error, and goes on to
 * finish_branch_recovery only if the folder holds a branch marker. That function proves who owns
 * the record, recovers the journalled transaction and only then removes the markers, so a failure
 * before that leaves them for another try. The hooks are shared by the whole process and copied
 * out under a mutex.
 */
#include "src/persistence/recovery/pending_recoveries.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "src/domain/world/operations/entry_merge_owners.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::persistence {
namespace {

// Guards installed_hooks only while it is copied in or out. Hooks run after it is released, so one
// of them may call recovery_hooks itself without a deadlock.
std::mutex hooks_mutex;
RecoveryHooks installed_hooks;
std::atomic<BranchStateCheck> branch_state_check{nullptr};

// A hook that is not installed counts as having nothing to recover.
Result<void> run(RecoveryHooks::FolderRecovery hook, const fs::path& folder) {
  return hook == nullptr ? Result<void>() : hook(folder);
}

// The owner folders in key order (the book's first, then the World's), a folder that holds both
// once: an interrupted clear then always leaves the World's copy, never the book's alone.
std::vector<fs::path> owner_folders(const TransactionOwners& owners) {
  std::vector<fs::path> folders;
  for (const auto& [key, folder] : owners) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

void set_recovery_hooks(const RecoveryHooks& hooks) {
  std::lock_guard lock(hooks_mutex);
  installed_hooks = hooks;
}

RecoveryHooks recovery_hooks() {
  std::lock_guard lock(hooks_mutex);
  return installed_hooks;
}

// Gives true when a branch recovery was finished, false when there was none, and an error when a
// step failed and the folder should not be used yet. A false says nothing about whether an earlier
// hook did some work.
Result<bool> check_pending_recoveries(const fs::path& folder) {
  const RecoveryHooks hooks = recovery_hooks();
  if (auto r = run(hooks.cloud_update, folder); !r) return std::move(r).take_error();
  if (auto r = run(hooks.independent_copy, folder); !r) return std::move(r).take_error();
  if (auto r = run(hooks.suggestions, folder); !r) return std::move(r).take_error();
  for (RecoveryHooks::RegistryRecovery step : {hooks.series_transfer, hooks.promotion_restore}) {
    // Looked up before the null test, so a registry path that cannot be found stops the check even
    // when neither registry hook is installed.
    auto registry = series_registry_path();
    if (!registry) return std::move(registry).take_error();
    if (step != nullptr) {
      if (auto r = step(*registry); !r) return std::move(r).take_error();
    }
  }
  if (auto r = run(hooks.entry_merge, folder); !r) return std::move(r).take_error();
  if (auto r = run(hooks.companion, folder); !r) return std::move(r).take_error();
  if (auto r = finish_manuscript_import_recovery(folder); !r) return std::move(r).take_error();
  if (auto r = run(hooks.world_import, folder); !r) return std::move(r).take_error();

  auto marker = read_branch_recovery(folder);
  if (!marker) return std::move(marker).take_error();
  // Most of the branch work is skipped here, without taking the storage lock in this function.
  if (!marker->has_value()) return false;
  auto registry = series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return finish_branch_recovery(folder, *registry);
}

Result<void> refuse_immutable_branch_base(const fs::path& folder) {
  // A parent whose entry cannot be looked at counts as holding the file.
  const auto holds_or_unknown = [](const fs::path& parent) {
    auto present = marker_present(parent / "branch.json");
    return !present || *present;
  };
  if (lies_in_branch_base(folder, holds_or_unknown)) {
    return make_error("This folder is part of an immutable branch base. Open the working branch instead.");
  }
  return {};
}

Result<void> finish_manuscript_import_recovery(const fs::path& folder) {
  // Looked at before taking the lock, so a folder with no interrupted import costs one check. A
  // marker that cannot be examined is an error, not an absence.
  auto present = marker_present(folder / ".manuscript-import-transaction");
  if (!present) return std::move(present).take_error();
  if (!*present) return {};
  StorageGuard guard = storage_lock();
  // Checked for the path as given and again for the canonical one, because with links the two can
  // have different parents and either may lie inside a branch base.
  if (auto r = refuse_immutable_branch_base(folder); !r) return r;
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  if (auto r = refuse_immutable_branch_base(*canonical); !r) return r;
  // The canonical folder is the only owner, under the key "book"; the transaction gets no World
  // folder to work in.
  return recover_file_transaction(*canonical / ".manuscript-import-transaction",
                                  TransactionOwners{{"book", *canonical}});
}

// Turns the recorded owners into the folder map the transaction may work in. Each folder must
// already be written in canonical form: if a recorded path now resolves somewhere else, for
// instance through a link, the record is refused rather than redirected.
Result<TransactionOwners> check_recovery_owners(const Owners& owners) {
  const fs::path world_file(owners.world_file);
  auto world_folder = parent_of(world_file);
  if (!world_folder || world_folder->empty()) return make_error("Recovery World parent is missing");
  auto book_canonical = canonical_path(owners.book_root);
  if (!book_canonical) return std::move(book_canonical).take_error();
  if (!same_path_by_components(book_canonical->native(), owners.book_root))
    return make_error("Recovery owners must use canonical folders");
  auto world_canonical = canonical_path(*world_folder);
  if (!world_canonical) return std::move(world_canonical).take_error();
  if (!same_path_by_components(world_canonical->native(), world_folder->native()))
    return make_error("Recovery owners must use canonical folders");

  TransactionOwners map{{"book", *book_canonical}, {"world", *world_canonical}};
  // Called for its check alone: the recorded book file has to resolve within the map under "book",
  // and the resulting path is not used.
  if (auto book = resolve_transaction_path(map, "book", owners.book_file); !book)
    return std::move(book).take_error();
  if (world_file != *world_folder / "world.json") return make_error("Invalid recovery owner identity");
  if (owners.book_id.empty() || owners.world_id.empty()) return make_error("Invalid recovery owner identity");
  return map;
}

// Clears the record's markers in two passes. The first compares them all, so one that belongs to
// another recovery stops the call before anything is removed. The second deletes them in
// owner_folders order, the book's first.
Result<void> read_recovery_owners(const Record& record, const TransactionOwners& owners) {
  const std::vector<fs::path> folders = owner_folders(owners);
  for (const fs::path& folder : folders) {
    auto marker = read_branch_recovery(folder);
    if (!marker) return std::move(marker).take_error();
    if (marker->has_value() && !same_recovery_record(**marker, record)) {
      return make_error("Another recovery owns this folder; registration retained");
    }
  }
  for (const fs::path& folder : folders) {
    auto marker = read_branch_recovery(folder);
    if (!marker) return std::move(marker).take_error();
    // A folder without a marker is accepted, which lets a call that stopped between two removals
    // be repeated.
    if (!marker->has_value()) continue;
    std::error_code error;
    fs::remove(folder / ".branch-recovery.json", error);
    if (error) return make_error(os_error_text(error.value()));
    storage_step("branch-recovery-marker-removed");
  }
  return {};
}

// Each early exit by error leaves the markers in place, so the call can be repeated once the cause
// is gone. False means that no marker was found, true that the recovery is complete.
Result<bool> finish_branch_recovery(const fs::path& folder, const fs::path& registry) {
  const RecoveryHooks hooks = recovery_hooks();
  // Run before the marker is read and whether or not one exists, so registry work left pending is
  // settled before the owners are looked up in that registry.
  for (RecoveryHooks::RegistryRecovery step : {hooks.series_transfer, hooks.promotion_restore}) {
    if (step != nullptr) {
      if (auto r = step(registry); !r) return std::move(r).take_error();
    }
  }
  auto first = read_branch_recovery(folder);
  if (!first) return std::move(first).take_error();
  if (!first->has_value()) return false;

  StorageGuard guard = storage_lock();
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  // Read again under the lock and through the canonical path: another holder may have finished the
  // recovery since the first look, and then there is nothing left to do.
  auto marker = read_branch_recovery(*canonical);
  if (!marker) return std::move(marker).take_error();
  if (!marker->has_value()) return false;
  const Record record = **marker;

  // Until the branch store is installed, owners cannot be proven, so nothing is touched and the
  // gate keeps the folder closed.
  if (hooks.resolve_branch_owners == nullptr) {
    return make_error("Finish pending branch recovery before editing this book or World");
  }
  // The owners are worked out afresh from the registry and the book's own files, then compared
  // with those in the record. A book that was moved or tied to another World since the
  // interruption is refused, not overwritten with files meant for the old places.
  auto current = hooks.resolve_branch_owners(record.owners.book_root, registry);
  if (!current) return std::move(current).take_error();
  auto manifest = resolve_project_files_locked(current->book_root);
  if (!manifest) return make_error(manifest.error_text());
  current->book_file = manifest->book_file;
  if (!same_recovery_owners(*current, record.owners)) {
    return make_error("Pending branch recovery owners changed; restore their original paths and scope");
  }
  auto owners = check_recovery_owners(record.owners);
  if (!owners) return std::move(owners).take_error();
  model::TextMap roots;
  for (const auto& [key, owner_folder] : *owners) roots[key] = owner_folder.string();
  // The folder the marker was found in must be among the record's owners. A marker carried along
  // in a copied folder would otherwise start a recovery in the original book.
  if (!domain::roots_contain_folder(roots, *canonical))
    return make_error("Recovery marker does not own this folder");
  auto journal_dir = branch_recovery_journal_dir(record);
  if (!journal_dir) return std::move(journal_dir).take_error();
  const fs::path journal = std::move(journal_dir).value();

  for (const fs::path& owner_folder : owner_folders(*owners)) {
    auto owner_marker = read_branch_recovery(owner_folder);
    if (!owner_marker) return std::move(owner_marker).take_error();
    // A missing marker is tolerated only when the journal is gone too. If the book's marker was
    // removed and the run stopped before the World's, a later call can still finish; with the
    // journal present, the same gap is an error and nothing is touched.
    if (!owner_marker->has_value()) {
      auto journal_info = link_metadata(journal);
      if (!journal_info) return std::move(journal_info).take_error();
      if (journal_info->has_value()) {
        return make_error("An affected owner is missing its recovery marker; backups retained");
      }
    } else if (!same_recovery_record(**owner_marker, record)) {
      return make_error("Recovery markers disagree; backups retained");
    }
  }
  // The transaction comes before the markers are cleared. In the other order, a stop between the
  // two would leave a journal with no marker pointing to it.
  if (auto r = recover_file_transaction(journal, *owners); !r) return std::move(r).take_error();
  if (auto r = read_recovery_owners(record, *owners); !r) return std::move(r).take_error();
  return true;
}

void set_branch_state_check(BranchStateCheck check) { branch_state_check.store(check); }

Result<void> check_branch_state(const fs::path& folder) {
  // Loaded once, so the pointer tested for null is the one called even if another thread installs
  // a different check meanwhile.
  BranchStateCheck check = branch_state_check.load();
  if (check == nullptr) return check_branch_discarded(folder);
  return check(folder);
}

// Hands the storage lock to the caller along with the answer: what was checked holds against other
// users of the lock only while the returned guard is kept.
Result<StorageGuard> check_project_folder_state(const fs::path& folder) {
  StorageGuard guard = storage_lock();
  if (auto r = ensure_output_outside_pending_recovery(folder); !r) return std::move(r).take_error();
  auto info = followed_metadata(folder);
  // A path that is missing, is not a folder or cannot be examined passes with the guard, since
  // there is no branch state to check; the caller must deal with it.
  if (!info || !info->has_value() || !S_ISDIR((*info)->st_mode)) return guard;
  auto working_copy = is_branch_working_folder(folder);
  if (!working_copy) return make_error(working_copy.error_text());
  if (*working_copy) {
    if (auto r = check_branch_state(folder); !r) return std::move(r).take_error();
  }
  return guard;
}

}  // namespace sorvel::persistence
