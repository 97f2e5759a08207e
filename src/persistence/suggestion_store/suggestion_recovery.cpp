/*
 * Brings a book folder back to order after an accept was interrupted, and keeps the marker that
 * tells the book was recovered. Control is driven by two names in the folder: the transaction
 * folder asks for a recovery, and the marker that recovery leaves is for the gates to find. The
 * marker is written before the journal is replayed and removed later by a separate call, once its
 * content has been checked. Project loading reaches the recovery through an installed hook.
 */
#include "src/persistence/suggestion_store/suggestion_recovery.hpp"

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/transaction_files.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInvalidMarker = "Invalid suggested-edits recovery marker; original files retained.";

// The marker must be "1" or empty; anything else stops recovery and clearing alike.
Result<void> check_marker_content(const fs::path& folder) {
  auto path = resolve_project_child_path(folder, kSuggestionRecoveredMarker, ChildKind::File);
  if (!path) return make_error(path.error_text());
  auto content = read_file(*path, FileKind::Record);
  if (!content) return std::move(content).take_error();
  // Empty is accepted because creating the file and filling it are separate steps, and a stop
  // between them can leave a marker with no content.
  if (!content->empty() && *content != "1") return make_error(kInvalidMarker);
  return {};
}

// A marker that is already gone is no error: the removal reports failure only through `ec`, which
// stays clear for a missing file.
Result<void> remove_marker(const fs::path& folder) {
  std::error_code ec;
  fs::remove(folder / kSuggestionRecoveredMarker, ec);
  if (ec) return make_error(ec.message());
  return {};
}

}  // namespace

bool is_reserved_suggestion_name(const std::string& name) {
  return name == kSuggestionTransactionFolder || name == kSuggestionRecoveredMarker ||
         name == kSuggestionsFile;
}

// Climbs from the folder to the root, looking at each ancestor called `base` for a `branch.json`
// beside it. For /p/base/book, the second step finds `base` and asks for /p/branch.json. The path
// should be canonical, since the test goes by the names of its parts.
Result<void> refuse_branch_base(const fs::path& canonical_folder) {
  for (fs::path at = canonical_folder; !at.empty(); at = at.parent_path()) {
    if (at.filename() == "base") {
      auto beside = link_metadata(at.parent_path() / "branch.json");
      if (beside && beside->has_value())
        return make_error("Suggested edits cannot change an immutable branch base.");
    }
    // The parent of a root is the root itself, so the path would never become empty and the loop
    // would not end without this.
    if (at == at.parent_path()) break;
  }
  return {};
}

Result<void> check_suggestion_store_settled(const fs::path& folder) {
  auto pending = marker_present(folder / kSuggestionTransactionFolder);
  if (!pending) return std::move(pending).take_error();
  if (*pending) {
    if (auto recovered = finish_suggestion_recovery(folder); !recovered) return recovered;
  }
  // Also reached after a recovery that succeeded, because the marker it left is what the gate must
  // see.
  return check_suggestion_recovery(folder);
}

// Can be repeated: a recovery that was itself interrupted finds its earlier marker and checks it
// instead of failing on a file that exists.
Result<void> ensure_suggestion_recovered_marker(const fs::path& folder) {
  auto present = marker_present(folder / kSuggestionRecoveredMarker);
  if (!present) return std::move(present).take_error();
  if (*present) return check_marker_content(folder);
  return write_new_file_synced(folder / kSuggestionRecoveredMarker, "1");
}

Result<void> clear_suggestion_recovered_marker(const fs::path& folder) {
  auto present = marker_present(folder / kSuggestionRecoveredMarker);
  if (!present) return std::move(present).take_error();
  if (!*present) return {};
  // The marker is known to be present here, so this call only checks its content. Calling it
  // without the presence test above would create the very marker that is to be cleared.
  if (auto valid = ensure_suggestion_recovered_marker(folder); !valid) return valid;
  return remove_marker(folder);
}

Result<void> clear_suggestion_recovered_marker_in_time(const fs::path& folder, const ReadDeadline& deadline) {
  auto present = marker_present(folder / kSuggestionRecoveredMarker);
  if (!present) return std::move(present).take_error();
  if (!*present) return {};
  if (auto valid = ensure_suggestion_recovered_marker(folder); !valid) return valid;
  // Tested last, directly before the removal, so time spent reading the marker counts against the
  // deadline as well.
  if (auto in_time = check_read_deadline(deadline); !in_time) return in_time;
  return remove_marker(folder);
}

// The steps before the marker only resolve and refuse, so a branch base or an unreadable project
// is left without a new marker. The book's file name comes from the project's files and is passed
// on to the journal recovery.
Result<void> finish_suggestion_recovery(const fs::path& folder) {
  auto pending = marker_present(folder / kSuggestionTransactionFolder);
  if (!pending) return std::move(pending).take_error();
  if (!*pending) return {};
  StorageGuard guard = storage_lock();
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  if (auto base = refuse_branch_base(*canonical); !base) return base;
  auto files = resolve_project_files(*canonical);
  if (!files) return make_error(files.error_text());
  // The marker goes to disk before any file is rolled forward or back: a stop during recovery
  // still leaves the book refused until it is reopened.
  if (auto marked = ensure_suggestion_recovered_marker(*canonical); !marked) return marked;
  const TransactionOwners owners{{"project", *canonical}};
  return recover_file_transaction_suggestions(*canonical / kSuggestionTransactionFolder, owners,
                                              files->book_file);
}

void install_suggestion_recovery() {
  // The current hooks are read, one is changed and the set is put back, so hooks installed for
  // other recoveries survive.
  RecoveryHooks hooks = recovery_hooks();
  hooks.suggestions = [](const fs::path& folder) { return finish_suggestion_recovery(folder); };
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence
