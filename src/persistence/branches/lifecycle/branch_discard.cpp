/*
 * Marks a branch as discarded or active again by adding or removing one marker file in its working
 * copy. Both public calls take the storage lock and run the same inspection, which checks the
 * branch against the original book and hashes what it found into a token. A caller first reviews,
 * then passes the token back with the wanted state. The change call inspects afresh and compares,
 * so a token from before a change the inspection can see is refused. Success is judged by reading
 * the marker back from disk.
 */
#include "src/persistence/branches/lifecycle/branch_discard.hpp"

#include <cstdio>

#include "json/record.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/branches/lifecycle/branch_recovery_marker.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// Keeps the resolved working copy beside the review, so the change acts on exactly the folder that
// was inspected.
struct ReviewedBranch {
  model::DiscardReview review;
  fs::path working;
};

// Needs the storage lock held by the caller, so that inspection and change form one step. Loading
// the snapshot takes that lock again inside, so it must allow nesting on one thread.
Result<ReviewedBranch> inspect_branch_for_discard(const std::string& project_path, const fs::path& registry,
                                                  const std::string& branch_id) {
  // Checked before the id becomes part of a path: text in UUID form has no separator or dot
  // segment.
  if (!is_uuid(branch_id)) return make_error("Invalid branch identity");
  auto source = resolve_branch_owners(project_path, registry);
  if (!source) return std::move(source).take_error();
  if (auto r = check_suggestion_recovery(source->project_path); !r) return std::move(r).take_error();
  if (auto r = ensure_no_pending_recovery(source->project_path); !r) return std::move(r).take_error();
  auto parent = parent_of(fs::path(source->project_path));
  if (!parent || parent->empty()) return make_error("Original book has no parent");
  // The working copy is found under the book's parent without following a link on the way.
  auto resolved = resolve_transaction_path(
      TransactionOwners{{"storage", *parent}}, "storage",
      std::string(kBranchStorageName) + "/" + branch_id + "/" + std::string(kWorkingFolderName));
  if (!resolved) return std::move(resolved).take_error();
  const fs::path working = std::move(*resolved);

  auto snapshot = load_branch_snapshot(working);
  if (!snapshot) return std::move(snapshot).take_error();
  // The snapshot must name this branch, this book's id and this project path. A copy of the book
  // at another path shares the id but fails the path test.
  if (snapshot->identity.id != branch_id || snapshot->identity.base_book_id != source->book_id ||
      snapshot->base_project_path != source->project_path) {
    return make_error("This branch does not belong to the original book");
  }
  // Any entry of that name refuses, whatever it holds.
  auto recovery = link_metadata(working / ".branch-recovery.json");
  if (!recovery) return std::move(recovery).take_error();
  if (recovery->has_value())
    return make_error("Finish pending branch recovery before discarding or restoring");
  // An unreadable or mismatched marker is an error here, so such a branch can be neither discarded
  // nor restored through these calls.
  auto marker = read_branch_discard_record(working, branch_id);
  if (!marker) return std::move(marker).take_error();
  auto inventory = scan_branch_inventory(TransactionOwners{{"book", working}, {"world", working}});
  if (!inventory) return std::move(inventory).take_error();

  // The hashed text is one JSON array: owners, snapshot, the pair of file and directory lists,
  // then the marker or null. An active branch ends in ",null]"; once discarded, the marker with
  // its timestamp stands there, so the token differs even when nothing else changed.
  std::string token_text = "[";
  json::write_compact(*source, token_text);
  token_text += ',';
  model::write_branch_snapshot_compact(*snapshot, token_text);
  token_text += ",[";
  json::write_compact(inventory->files, token_text);
  token_text += ',';
  json::write_compact(inventory->directories, token_text);
  token_text += "],";
  if (marker->has_value()) {
    json::write_compact(**marker, token_text);
  } else {
    token_text += "null";
  }
  token_text += ']';
  return ReviewedBranch{{content_hash_hex(token_text), branch_id, snapshot->identity.name, source->book_title,
                         marker->has_value()},
                        working};
}

// The record is written whole under a temporary name first and moved into place without
// replacing, so a reader sees no record or the complete one, and one already there stays.
Result<void> write_marker(const fs::path& working, const std::string& branch_id) {
  // Version 1 and the branch id are what read_branch_discard_record demands; change them together.
  const model::Marker marker{1, branch_id, current_timestamp()};
  const fs::path temporary = working / (std::string(kBranchMarkerPrefix) + new_uuid_v4());
  return move_new_file_into_place(temporary, working / kDiscardMarkerName, json::write_compact(marker));
}

}  // namespace

Result<model::DiscardReview> review_branch_discard(const std::string& project_path,
                                                   const fs::path& series_registry,
                                                   const std::string& branch_id) {
  StorageGuard guard = storage_lock();
  auto reviewed = inspect_branch_for_discard(project_path, series_registry, branch_id);
  if (!reviewed) return std::move(reviewed).take_error();
  return std::move(reviewed->review);
}

Result<model::DiscardResult> set_branch_discarded(const std::string& project_path,
                                                  const fs::path& series_registry,
                                                  const std::string& branch_id, const std::string& token,
                                                  bool discarded) {
  StorageGuard guard = storage_lock();
  auto reviewed = inspect_branch_for_discard(project_path, series_registry, branch_id);
  if (!reviewed) return std::move(reviewed).take_error();
  // Asking for the state the branch already has is refused too. With discarded false in the
  // review, a request for true passes and a request for false fails.
  if (reviewed->review.token != token || reviewed->review.discarded == discarded) {
    return make_error("The branch changed; review discard or restore again");
  }
  // A failed write or removal is only noted here; the state read back below decides whether it
  // becomes an error.
  std::optional<std::string> warning;
  if (discarded) {
    if (auto written = write_marker(reviewed->working, branch_id); !written) warning = written.error();
  } else {
    std::error_code error;
    // Removing a file that is already gone sets no error, and this overload reports failures
    // through the code instead of throwing.
    fs::remove(reviewed->working / kDiscardMarkerName, error);
    if (error) warning = os_error_text(error.value());
  }
  auto state = read_branch_discard_record(reviewed->working, branch_id);
  if (!state) return std::move(state).take_error();
  // If the marker is not in the wanted state, the noted warning becomes the error text. If it is,
  // the call succeeds and carries any warning along.
  if (state->has_value() != discarded) {
    return make_error(warning ? *warning : std::string("The branch status could not be confirmed"));
  }
  return model::DiscardResult{branch_id, reviewed->review.name, discarded, warning};
}

}  // namespace sorvel::persistence
