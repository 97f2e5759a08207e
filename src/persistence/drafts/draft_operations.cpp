#include "src/persistence/drafts/draft_operations.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kNotFound = "That draft could not be found.";

// The gates every changing operation passes first.
Result<void> common_gates(const fs::path& project) {
  if (auto r = check_suggestion_recovery(project); !r) return r;
  return ensure_no_pending_recovery(project);
}

Result<void> common_start(const fs::path& project) {
  if (auto r = common_gates(project); !r) return r;
  return recover_draft_transaction(project);
}

Result<std::string> read_bytes(const fs::path& path) {
  auto text = read_book_bytes(path);
  if (!text) return std::move(text).take_error();
  return std::move(*text);
}

void drop_draft_transaction(const fs::path& project) { remove_draft_file(project / kDraftTransactionFile); }

Result<void> finish_draft_switch(const fs::path& project, model::DraftsState& state, const std::string& open,
                                 const std::string& target, const std::string& outgoing_text) {
  if (auto r = write_draft_transaction(project, kStageBookSwapped, open, target); !r) return r;
  const std::string now = current_timestamp();
  mark_draft_saved(state.drafts, open, domain::book_word_count(outgoing_text), now);
  if (model::DraftMeta* entry = find_draft(state, target)) entry->content_file = book_file_name(project);
  state.active_draft_id = target;
  return save_drafts_index(project, state);
}

void roll_back_draft_switch(const fs::path& project, const std::string& outgoing_text) {
  auto book = locate_book_file(project);
  if (!book) return;
  if (!write_file_atomically(*book, outgoing_text)) return;
  drop_draft_transaction(project);
}

bool entry_exists(const fs::path& path) {
  auto info = followed_metadata(path);
  return info && info->has_value();
}

}  // namespace

model::DraftsState read_drafts_state(const fs::path& project) {
  StorageGuard guard = storage_lock();
  if (auto state = load_drafts_index(project)) return std::move(*state);
  return default_drafts_state(project);
}

Result<model::DraftsState> create_draft(const fs::path& project, const std::optional<std::string>& name) {
  StorageGuard guard = storage_lock();
  if (auto r = common_start(project); !r) return std::move(r).take_error();
  auto text = read_saved_book_text(project);
  if (!text) return std::move(text).take_error();
  if (auto kept = snapshot_saved_book(project, "draft-create"); !kept) return std::move(kept).take_error();
  auto state = load_or_create_drafts_index(project);
  if (!state) return std::move(state).take_error();
  const std::uint64_t words = domain::book_word_count(*text);
  if (auto r = write_draft_text(project, state->active_draft_id, *text); !r) return std::move(r).take_error();
  const std::string now = current_timestamp();
  mark_draft_saved(state->drafts, state->active_draft_id, words, now);

  std::string trimmed(name ? model::utf::trim(*name) : std::string_view());
  if (trimmed.empty()) trimmed = "Draft " + std::to_string(state->drafts.size() + 1);
  model::DraftMeta entry;
  entry.id = new_uuid_v4();
  entry.name = std::move(trimmed);
  entry.created_at = now;
  entry.updated_at = now;
  entry.word_count = words;
  entry.content_file = book_file_name(project);
  state->active_draft_id = entry.id;
  state->drafts.push_back(std::move(entry));
  if (auto r = save_drafts_index(project, *state); !r) return std::move(r).take_error();
  return std::move(*state);
}

Result<model::DraftsState> rename_draft(const fs::path& project, const std::string& id,
                                        const std::string& name) {
  StorageGuard guard = storage_lock();
  if (auto r = common_gates(project); !r) return std::move(r).take_error();
  const std::string trimmed(model::utf::trim(name));
  if (trimmed.empty()) return make_error("A draft needs a name.");
  if (auto r = recover_draft_transaction(project); !r) return std::move(r).take_error();
  auto state = load_or_create_drafts_index(project);
  if (!state) return std::move(state).take_error();
  model::DraftMeta* entry = find_draft(*state, id);
  if (entry == nullptr) return make_error(kNotFound);
  entry->name = trimmed;
  if (auto r = save_drafts_index(project, *state); !r) return std::move(r).take_error();
  return std::move(*state);
}

Result<model::DraftsState> delete_draft(const fs::path& project, const std::string& id) {
  StorageGuard guard = storage_lock();
  if (auto r = common_start(project); !r) return std::move(r).take_error();
  auto state = load_or_create_drafts_index(project);
  if (!state) return std::move(state).take_error();
  if (find_draft(*state, id) == nullptr) return make_error(kNotFound);
  if (state->drafts.size() == 1)
    return make_error("A book keeps at least one draft, so this one was not deleted.");
  if (id == state->active_draft_id) {
    return make_error("That draft is open. Open another draft first, then delete this one.");
  }
  auto path = resolve_draft_file(project, id);
  if (!path) return std::move(path).take_error();
  if (entry_exists(*path)) {
    // The draft's file is its only copy: it is kept as a snapshot before it goes.
    auto text = read_bytes(*path);
    auto book = text ? model::deserialize_book(*text) : Result<model::Book>(make_error("unread"));
    if (!book) return make_error("That draft's text could not be read, so it was not deleted.");
    if (auto kept = snapshot_book_value(project, *book, "draft-delete"); !kept)
      return std::move(kept).take_error();
    std::error_code error;
    if (!fs::remove(*path, error))
      return make_error("That draft's text could not be removed, so it was not deleted.");
    storage_step("drafts:removed");
  }
  std::erase_if(state->drafts, [&](const model::DraftMeta& d) { return d.id == id; });
  if (auto r = save_drafts_index(project, *state); !r) return std::move(r).take_error();
  return std::move(*state);
}

Result<model::Book> switch_draft(const fs::path& project, const std::string& target) {
  StorageGuard guard = storage_lock();
  if (auto r = common_start(project); !r) return std::move(r).take_error();
  auto state = load_or_create_drafts_index(project);
  if (!state) return std::move(state).take_error();
  if (find_draft(*state, target) == nullptr) return make_error(kNotFound);
  const std::string open = state->active_draft_id;
  if (target == open) return make_error("That draft is already open.");
  auto target_path = resolve_draft_file(project, target);
  if (!target_path) return std::move(target_path).take_error();
  auto target_text = read_bytes(*target_path);
  if (!target_text) return make_error("That draft's text could not be found, so nothing was changed.");
  auto book = model::deserialize_book(*target_text);
  if (!book) return make_error("That draft's text could not be read, so nothing was changed.");
  if (auto r = companion_book_state(project, *book); !r) return make_error(r.error_text());
  auto outgoing = read_saved_book_text(project);
  if (!outgoing) return std::move(outgoing).take_error();
  if (auto r = resolve_draft_file(project, open); !r) return std::move(r).take_error();
  if (auto kept = snapshot_saved_book(project, "draft-switch"); !kept) return std::move(kept).take_error();
  if (auto r = save_book_file(project, *book); !r) return make_error(r.error_text());

  if (auto r = write_draft_transaction(project, kStageBegin, open, target); !r)
    return std::move(r).take_error();
  if (auto r = write_draft_text(project, open, *outgoing); !r) return std::move(r).take_error();
  auto book_path = locate_book_file(project);
  if (!book_path) return make_error(format_project_error(book_path.error()));
  if (!write_file_atomically(*book_path, *target_text)) return make_error("The draft could not be opened.");
  if (auto r = finish_draft_switch(project, *state, open, target, *outgoing); !r) {
    roll_back_draft_switch(project, *outgoing);
    return std::move(r).take_error();
  }
  drop_draft_transaction(project);
  remove_draft_file(*target_path);
  return std::move(*book);
}

Result<void> recover_draft_transaction(const fs::path& project) {
  StorageGuard guard = storage_lock();
  if (auto r = common_gates(project); !r) return r;
  if (auto r = check_draft_paths(project); !r) return r;
  const fs::path record_path = project / kDraftTransactionFile;
  if (!entry_exists(record_path)) return {};
  if (auto r = locate_book_file(project); !r) return make_error(format_project_error(r.error()));
  auto record = read_drafts_transaction_file(record_path);
  if (!record || record->version != 1 || !valid_draft_id(record->active_id) ||
      !valid_draft_id(record->target_id) || record->active_id == record->target_id) {
    drop_draft_transaction(project);
    return {};
  }
  auto state = load_drafts_index(project);
  if (!state || state->active_draft_id == record->target_id || state->active_draft_id != record->active_id ||
      !draft_is_listed(state->drafts, record->target_id)) {
    drop_draft_transaction(project);
    return {};
  }
  auto target_path = resolve_draft_file(project, record->target_id);
  if (!target_path) return std::move(target_path).take_error();
  auto outgoing_path = resolve_draft_file(project, record->active_id);
  if (!outgoing_path) return std::move(outgoing_path).take_error();
  auto book_path = locate_book_file(project);
  if (!book_path) return make_error(format_project_error(book_path.error()));

  auto book_text = read_bytes(*book_path);
  auto target_text = read_bytes(*target_path);
  const bool same = book_text && target_text && *book_text == *target_text;
  // A record that says "book-swapped" is trusted only while the book file really holds the
  // target's text: a roll-back that restored the book but could not remove the record must not
  // be completed over the outgoing text.
  const bool complete = same && (record->stage == kStageBookSwapped || entry_exists(*outgoing_path));
  if (!complete) {
    drop_draft_transaction(project);
    return {};
  }
  const std::string now = current_timestamp();
  if (model::DraftMeta* outgoing = find_draft(*state, record->active_id)) {
    outgoing->content_file = std::string(kDraftsFolder) + "/" + record->active_id + ".json";
    outgoing->updated_at = now;
    if (auto text = read_whole_stored_text(*outgoing_path, true, FileKind::Book))
      outgoing->word_count = domain::book_word_count(*text);
  }
  if (model::DraftMeta* entry = find_draft(*state, record->target_id))
    entry->content_file = book_file_name(project);
  state->active_draft_id = record->target_id;
  if (auto r = save_drafts_index(project, *state); !r) return r;
  drop_draft_transaction(project);
  remove_draft_file(*target_path);
  return {};
}

Result<std::string> read_saved_draft(const fs::path& project, const std::string& id) {
  StorageGuard guard = storage_lock();
  if (!valid_draft_id(id)) return make_error("That draft's identity is not valid.");
  if (auto r = check_draft_paths(project); !r) return std::move(r).take_error();
  if (entry_exists(project / kDraftTransactionFile)) {
    return make_error("Reopen this book to finish its interrupted draft switch first.");
  }
  auto state = load_drafts_index(project);
  if (!state) return make_error("The saved draft list could not be read.");
  if (id == state->active_draft_id) return make_error("The open draft is not a saved reference.");
  auto first =
      std::find_if(state->drafts.begin(), state->drafts.end(), [&](const auto& d) { return d.id == id; });
  if (first == state->drafts.end()) return make_error("That saved draft could not be found.");
  if (std::any_of(first + 1, state->drafts.end(), [&](const auto& d) { return d.id == id; })) {
    return make_error("That saved draft's identity is ambiguous.");
  }
  std::string content_file = first->content_file;
  std::replace(content_file.begin(), content_file.end(), '\\', '/');
  if (content_file != std::string(kDraftsFolder) + "/" + id + ".json") {
    return make_error("That saved draft's file does not match its identity.");
  }
  auto path = resolve_draft_file(project, id);
  if (!path) return std::move(path).take_error();
  // A draft is a whole book, read at any size like the book file it was put away from.
  auto text = read_whole_stored_text(*path, true, FileKind::Book);
  if (!text) return make_error("That saved draft's text could not be read.");
  auto book = model::deserialize_book(*text);
  if (!book) return make_error("That saved draft's text is not a readable book.");
  if (auto r = companion_book_state(project, *book); !r) return make_error(r.error_text());
  return std::move(*text);
}

}  // namespace sorvel::persistence
