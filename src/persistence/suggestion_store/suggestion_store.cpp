/*
 * Loads, saves and decides suggested edits for a book folder. The operations take the storage
 * lock, open the project and read its suggestions before anything else is judged, so the
 * comparison with the caller's expected revisions and the write that follows see the same state.
 * Changes are made on a copy of the stored document, which gets a new revision just before it is
 * written. A rejection or an author's save writes the suggestions alone; an acceptance goes
 * through the transaction that also writes the book. A recovered book can be read, but the writing
 * operations are gated until its marker is cleared.
 */
#include "src/persistence/suggestion_store/suggestion_store.hpp"

#include <unordered_map>
#include <unordered_set>

#include "json/data_equality.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/suggestion_store/suggestion_patch_apply.hpp"
#include "src/persistence/suggestion_store/suggestion_recovery.hpp"
#include "src/persistence/suggestion_store/suggestions_file.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::Status;
using model::Suggestion;

constexpr const char* kChangedOrReviewed =
    "This suggested edit changed or was already reviewed. Reload the review before saving.";

// The project and the suggestions read from it under one hold of the lock; `context` and `read`
// belong together and should not be mixed with those of another opening.
struct OpenedStore {
  SuggestionStoreContext context;
  SuggestionsRead read;
};

Result<OpenedStore> open_and_read(const fs::path& folder, bool writing) {
  auto context = open_suggestion_store(folder);
  if (!context) return std::move(context).take_error();
  // The gate comes after opening, because opening may itself finish a pending recovery and leave
  // the marker; a write that triggers the recovery is then refused too. Readers skip the gate so
  // that a recovered book can still be shown.
  if (writing) {
    if (auto gate = check_suggestion_recovery(context->project_folder); !gate)
      return std::move(gate).take_error();
  }
  auto read = read_suggestions_file(*context);
  if (!read) return std::move(read).take_error();
  return OpenedStore{std::move(*context), std::move(*read)};
}

// Maps ids to positions in `stored`. The positions also hold for a copy of the list as long as it
// only grows at the end; for a repeated id the first position is kept.
std::unordered_map<std::string, std::size_t> index_suggestions_by_id(const std::vector<Suggestion>& stored) {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < stored.size(); ++i) index.emplace(stored[i].id, i);
  return index;
}

// The timestamps are left out on purpose of the comparison: they are set by the store, so a list
// that differs in them alone counts as unchanged.
bool same_proposal(const Suggestion& a, const Suggestion& b) {
  return a.revision == b.revision && a.author_key == b.author_key && a.author_name == b.author_name &&
         a.status == b.status && suggestion_patch_equal(a.patch, b.patch);
}

// Whether the author's list may replace a stored suggestion by this one.
bool change_allowed(const Suggestion& stored, const Suggestion& incoming) {
  if (stored.status != Status::pending || incoming.status == Status::accepted) return false;
  if (incoming.author_key != stored.author_key || incoming.author_name != stored.author_name) return false;
  // With a pending suggestion stored at revision 3, revision 4 may bring a new patch or a
  // rejection, revision 3 may only withdraw it with the patch untouched, and revision 2 is
  // refused.
  if (incoming.revision > stored.revision) return true;
  return incoming.revision == stored.revision && incoming.status == Status::rejected &&
         suggestion_patch_equal(incoming.patch, stored.patch);
}

}  // namespace

std::string suggestion_snapshot_to_json(const SuggestionSnapshot& snapshot) {
  return "{\"book\":" + json::write_compact(snapshot.book) +
         ",\"document\":" + serialize_suggestions_document_compact(snapshot.document) + "}";
}

Result<model::Document> load_suggestions(const fs::path& folder) {
  StorageGuard guard = storage_lock();
  auto opened = open_and_read(folder, false);
  if (!opened) return std::move(opened).take_error();
  return std::move(opened->read.document);
}

// Handing out a fresh book and its suggestions is what ends the recovered state. The marker is
// cleared only after both were read, and if clearing fails the caller gets the error and no
// snapshot.
Result<SuggestionSnapshot> snapshot_suggestions(const fs::path& folder) {
  StorageGuard guard = storage_lock();
  auto opened = open_and_read(folder, false);
  if (!opened) return std::move(opened).take_error();
  if (auto cleared = clear_suggestion_recovered_marker(opened->context.project_folder); !cleared) {
    return std::move(cleared).take_error();
  }
  return SuggestionSnapshot{std::move(opened->context.book_value), std::move(opened->read.document)};
}

// Merges the author's list into the stored document; it does not replace it. Suggestions missing
// from the list stay in the document, and nothing is written until the merge has passed as a
// whole.
Result<model::Document> save_suggestions(const fs::path& folder, std::uint64_t expected_revision,
                                         const std::vector<Suggestion>& incoming) {
  StorageGuard guard = storage_lock();
  auto opened = open_and_read(folder, true);
  if (!opened) return std::move(opened).take_error();
  const model::Document& stored = opened->read.document;
  // The incoming list is validated in the setting of the stored document before any entry is
  // merged, so the loop below works on entries of valid form.
  model::Document proposed = stored;
  proposed.suggestions = incoming;
  if (auto valid = validate_suggestions_document(proposed); !valid) return std::move(valid).take_error();

  const std::string now = current_timestamp();
  model::Document working = stored;
  const auto index = index_suggestions_by_id(stored.suggestions);
  std::unordered_set<std::string> incoming_ids;
  for (const Suggestion& suggestion : incoming) {
    incoming_ids.insert(suggestion.id);
    auto found = index.find(suggestion.id);
    if (found == index.end()) {
      // A new entry cannot arrive already decided. Its timestamps are set here, whatever the list
      // carried.
      if (suggestion.status != Status::pending) return make_error("New suggested edits must be pending.");
      Suggestion added = copy_suggestion(suggestion);
      added.created_at = now;
      added.updated_at = now;
      working.suggestions.push_back(std::move(added));
      continue;
    }
    // The index was built from `stored`, but it fits `working`, which began as a copy and has only
    // been appended to.
    Suggestion& current = working.suggestions[found->second];
    if (same_proposal(current, suggestion)) continue;
    if (!change_allowed(current, suggestion)) return make_error(kChangedOrReviewed);
    Suggestion replaced = copy_suggestion(suggestion);
    replaced.created_at = current.created_at;
    replaced.updated_at = now;
    current = std::move(replaced);
  }
  // Leaving a pending suggestion out of the list withdraws it: with A and B pending and only A
  // sent, B becomes rejected but remains on record. Decided suggestions are not touched by their
  // absence.
  for (Suggestion& suggestion : working.suggestions) {
    if (suggestion.status == Status::pending && !incoming_ids.contains(suggestion.id)) {
      suggestion.status = Status::rejected;
      suggestion.updated_at = now;
    }
  }
  // Comes before the revision test, so sending the same list again succeeds: if the first save
  // went through but its answer was lost, the repeat changes nothing and returns the stored
  // document despite its outdated revision.
  if (working == stored) return stored;
  if (stored.revision != expected_revision) {
    return make_error("Suggested edits changed while saving. Reload the review and try again.");
  }
  auto revision = next_suggestion_revision(stored.revision);
  if (!revision) return std::move(revision).take_error();
  working.revision = *revision;
  // Checked again because the merged list can be longer than the incoming one: it also holds
  // stored suggestions that the list left out.
  if (auto valid = validate_suggestions_document(working); !valid) return std::move(valid).take_error();
  if (auto saved = save_suggestions_file(opened->context.project_folder, working); !saved) {
    return std::move(saved).take_error();
  }
  return working;
}

Result<SuggestionSnapshot> decide_suggestion(const fs::path& folder, std::uint64_t expected_revision,
                                             const std::string& suggestion_id,
                                             std::uint64_t expected_suggestion_revision, Status decision,
                                             const json::Value& expected_book) {
  StorageGuard guard = storage_lock();
  if (decision != Status::accepted && decision != Status::rejected) {
    return make_error("Choose Accept or Reject for a suggested edit.");
  }
  auto opened = open_and_read(folder, true);
  if (!opened) return std::move(opened).take_error();
  SuggestionStoreContext& context = opened->context;
  // A copy, so the document as read remains available for the early return below. `suggestion`
  // points into this copy's list, which must not grow or shrink while the pointer is used.
  model::Document document = opened->read.document;
  Suggestion* suggestion = nullptr;
  for (Suggestion& candidate : document.suggestions) {
    if (candidate.id == suggestion_id) {
      suggestion = &candidate;
      break;
    }
  }
  if (suggestion == nullptr) return make_error("This suggested edit is no longer available.");
  // A repeated decision is answered with the current state and no write. It has to precede the
  // revision test, since the first decision already moved the document's revision on.
  if (suggestion->status == decision && suggestion->revision == expected_suggestion_revision) {
    return SuggestionSnapshot{std::move(context.book_value), std::move(opened->read.document)};
  }
  // All three must hold: the document is the one reviewed, the suggestion is still open, and its
  // text is the revision the reviewer saw.
  if (document.revision != expected_revision || suggestion->status != Status::pending ||
      suggestion->revision != expected_suggestion_revision) {
    return make_error(
        "This suggested edit changed or was already reviewed. Reload the review and try again.");
  }

  json::Value new_book;
  if (decision == Status::accepted) {
    // The page sends back the book it was given, with whole numbers written without a fraction.
    if (!json::same_data(expected_book, context.book_value)) {
      return make_error(
          "The manuscript changed since this review. Save your latest work and review the suggestion again.");
    }
    auto applied = apply_suggestion_patch(context.book_value, suggestion->patch);
    if (!applied) return std::move(applied).take_error();
    // The typed book serves the checks only; what gets written is the JSON value the patch was
    // applied to.
    auto typed = model::deserialize_book_value(*applied);
    if (!typed) return make_error("Invalid suggested manuscript: " + typed.error());
    if (auto state = companion_book_state(context.project_folder, *typed); !state) {
      return make_error(state.error_text());
    }
    new_book = std::move(*applied);
  }

  suggestion->status = decision;
  suggestion->updated_at = current_timestamp();
  auto revision = next_suggestion_revision(document.revision);
  if (!revision) return std::move(revision).take_error();
  document.revision = *revision;

  // Rejecting leaves the book as it was, so the suggestions file is saved by itself, without the
  // three-file transaction.
  if (decision == Status::rejected) {
    if (auto saved = save_suggestions_file(context.project_folder, document); !saved) {
      return std::move(saved).take_error();
    }
    return SuggestionSnapshot{std::move(context.book_value), std::move(document)};
  }
  // Run for its refusal alone: the text is dropped, and a document that cannot be serialized is
  // stopped before the transaction begins.
  if (auto sized = serialize_suggestions_document(document); !sized) return std::move(sized).take_error();
  const json::Value document_value = suggestions_document_to_value(document);
  // The commit needs the bytes this operation read as the old state of the suggestions file, so it
  // cannot go ahead without them.
  if (!opened->read.bytes) return make_error("The saved suggested edit is missing.");
  if (auto committed = commit_suggestion_acceptance(context, new_book, document_value, *opened->read.bytes);
      !committed) {
    return std::move(committed).take_error();
  }
  return SuggestionSnapshot{std::move(new_book), std::move(document)};
}

// Only the deadline decides the result: it is tested on entry and again at the end, while a failed
// opening or clearing in between is not reported. The lock is taken only when a marker is there,
// so an ordinary opening does not wait for it.
Result<void> settle_suggestion_recovery_on_open(const fs::path& folder, const ReadDeadline& deadline) {
  if (auto in_time = check_read_deadline(deadline); !in_time) return in_time;
  auto present = marker_present(folder / kSuggestionRecoveredMarker);
  if (present && *present) {
    StorageGuard guard = storage_lock();
    // Any failure here leaves the marker, and the book stays refused for writes.
    if (auto opened = open_and_read(folder, false)) {
      (void)clear_suggestion_recovered_marker_in_time(opened->context.project_folder, deadline);
    }
  }
  return check_read_deadline(deadline);
}

}  // namespace sorvel::persistence
