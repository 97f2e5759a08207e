#include "src/persistence/drafts/drafts_store.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "model/style/readers/repeated_keys.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kBadDraftName = "That draft's name on disk is not valid, so nothing was changed.";

std::string draft_content_file(std::string_view id) {
  return std::string(kDraftsFolder) + "/" + std::string(id) + ".json";
}

}  // namespace

bool valid_draft_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void drop_invalid_drafts(std::vector<model::DraftMeta>& drafts) {
  std::erase_if(drafts, [](const model::DraftMeta& d) { return !valid_draft_id(d.id); });
}

bool draft_is_listed(const std::vector<model::DraftMeta>& drafts, std::string_view id) {
  return std::any_of(drafts.begin(), drafts.end(), [&](const model::DraftMeta& d) { return d.id == id; });
}

Result<void> check_draft_paths(const fs::path& project) {
  const std::pair<const char*, ChildKind> children[] = {{kDraftsListFile, ChildKind::File},
                                                        {kDraftTransactionFile, ChildKind::File},
                                                        {kDraftsFolder, ChildKind::Folder}};
  for (const auto& [name, kind] : children) {
    auto resolved = resolve_project_child_path(project, name, kind);
    if (!resolved) return make_error(resolved.error_text());
  }
  return {};
}

Result<fs::path> resolve_draft_file(const fs::path& project, std::string_view id) {
  if (!valid_draft_id(id)) return make_error(kBadDraftName);
  auto resolved = resolve_project_child_path(project, draft_content_file(id), ChildKind::File);
  if (!resolved) return make_error(resolved.error_text());
  return std::move(*resolved);
}

ProjectResult<fs::path> locate_book_file(const fs::path& project) {
  // Looked at without following a link; whatever is there, the project files decide about it.
  auto manifest_entry = link_metadata(project / kManifestFile);
  if (!manifest_entry) return ProjectError::io(manifest_entry.error());
  // No manifest: the branch binding decides, and a folder that is not there is its I/O error.
  if (!manifest_entry->has_value()) {
    ProjectResult<std::optional<BranchBinding>> binding = [&] {
      StorageGuard guard = storage_lock();
      return find_branch_of_project(project);
    }();
    if (!binding) return binding.error();
    // A branch working copy always has its manifest.
    if (binding->has_value()) return ProjectError::invalid_manifest("The branch manifest is missing");
    return resolve_project_child_path(project, "book.json", ChildKind::File);
  }
  auto manifest = resolve_project_files_locked(project);
  if (!manifest) return manifest.error();
  return resolve_project_child_path(project, manifest->book_file, ChildKind::File);
}

// The list is parsed and handed over to its record, each draft to the draft's own reader. A key
// the text names twice makes the list unusable: that reading keeps to the text, which refuses it.
ProjectResult<model::DraftsState> read_drafts_file(const fs::path& path) {
  auto text = read_whole_stored_text(path, true, FileKind::Record, Links::Refuse);
  if (!text) return text.error();
  auto parsed = json::parse(*text);
  if (!parsed) return ProjectError::json(parsed.error());
  if (model::repeats_a_key(*parsed)) return detail::read_json_text<model::DraftsState>(std::move(*text));
  auto state = json::take_value<model::DraftsState>(std::move(parsed).value());
  if (!state) return ProjectError::json(state.error());
  return std::move(state).value();
}

ProjectResult<model::DraftTransaction> read_drafts_transaction_file(const fs::path& path) {
  return read_json_file<model::DraftTransaction>(path);
}

std::optional<model::DraftsState> load_drafts_index(const fs::path& project) {
  StorageGuard guard = storage_lock();
  if (!check_draft_paths(project)) return std::nullopt;
  auto state = read_drafts_file(project / kDraftsListFile);
  if (!state || state->version != 1) return std::nullopt;
  drop_invalid_drafts(state->drafts);
  if (find_draft(*state, state->active_draft_id) == nullptr) return std::nullopt;
  std::optional<std::pair<std::string, std::string>> times;
  std::optional<std::string> book_name;
  for (model::DraftMeta& draft : state->drafts) {
    if (model::utf::is_blank(draft.content_file)) {
      if (draft.id == state->active_draft_id) {
        if (!book_name) book_name = book_file_name(project);
        draft.content_file = *book_name;
      } else {
        draft.content_file = draft_content_file(draft.id);
      }
    }
    const bool blank_created = model::utf::is_blank(draft.created_at);
    const bool blank_updated = model::utf::is_blank(draft.updated_at);
    if ((blank_created || blank_updated) && !times) times = project_times(project);
    if (blank_created) draft.created_at = times->first;
    if (blank_updated) draft.updated_at = times->second;
  }
  return std::move(*state);
}

model::DraftsState default_drafts_state(const fs::path& project) {
  StorageGuard guard = storage_lock();
  const auto [created, updated] = project_times(project);
  model::DraftMeta first;
  first.id = "draft-1";
  first.name = "Draft 1";
  first.created_at = created;
  first.updated_at = updated;
  first.content_file = book_file_name(project);
  if (auto text = read_saved_book_text(project)) first.word_count = domain::book_word_count(*text);
  model::DraftsState state;
  state.version = 1;
  state.active_draft_id = first.id;
  state.drafts.push_back(std::move(first));
  return state;
}

namespace {
// A list that is there but cannot be used is kept beside the new one under a name of its own,
// never written over: the drafts it named stay findable.
Result<void> keep_unusable_list_aside(const fs::path& project) {
  const fs::path list = project / kDraftsListFile;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(list, ec))) return {};
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  fs::rename(list, project / ("drafts.unreadable-" + std::to_string(now) + ".json"), ec);
  if (ec) return make_error("The list of drafts could not be saved.");
  return {};
}
}  // namespace

Result<model::DraftsState> load_or_create_drafts_index(const fs::path& project) {
  StorageGuard guard = storage_lock();
  if (auto r = check_draft_paths(project); !r) return std::move(r).take_error();
  if (auto book = locate_book_file(project); !book) return make_error(format_project_error(book.error()));
  if (auto state = load_drafts_index(project)) return std::move(*state);
  if (auto kept = keep_unusable_list_aside(project); !kept) return std::move(kept).take_error();
  model::DraftsState state = default_drafts_state(project);
  if (auto r = save_drafts_index(project, state); !r) return std::move(r).take_error();
  return state;
}

Result<void> save_drafts_index(const fs::path& project, const model::DraftsState& state) {
  if (!write_json_atomically(project / kDraftsListFile, state)) {
    return make_error("The list of drafts could not be saved.");
  }
  return {};
}

Result<void> write_draft_text(const fs::path& project, std::string_view id, std::string_view text) {
  auto path = resolve_draft_file(project, id);
  if (!path) return std::move(path).take_error();
  if (!make_folders(project / kDraftsFolder))
    return make_error("The drafts folder could not be created inside the project.");
  if (!write_file_atomically(*path, text)) return make_error("That draft could not be saved.");
  return {};
}

void mark_draft_saved(std::vector<model::DraftMeta>& drafts, std::string_view id, std::uint64_t word_count,
                      const std::string& timestamp) {
  for (model::DraftMeta& draft : drafts) {
    if (draft.id != id) continue;
    draft.content_file = draft_content_file(id);
    draft.updated_at = timestamp;
    draft.word_count = word_count;
    return;
  }
}

std::string book_file_name(const fs::path& project) {
  auto manifest = resolve_project_files_locked(project);
  if (manifest && !model::utf::is_blank(manifest->book_file)) return manifest->book_file;
  return "book.json";
}

std::pair<std::string, std::string> project_times(const fs::path& project) {
  auto manifest = resolve_project_files_locked(project);
  if (manifest) return {manifest->created_at, manifest->updated_at};
  const std::string now = current_timestamp();
  return {now, now};
}

Result<std::string> read_saved_book_text(const fs::path& project) {
  auto path = locate_book_file(project);
  if (!path) return make_error(format_project_error(path.error()));
  auto text = read_whole_stored_text(*path, true, FileKind::Book);
  if (!text) return make_error("Could not read the saved book file. Save your project and try again.");
  return std::move(*text);
}

Result<void> write_draft_transaction(const fs::path& project, const std::string& stage,
                                     const std::string& active_id, const std::string& target_id) {
  const model::DraftTransaction record{1, stage, active_id, target_id};
  if (!write_json_atomically(project / kDraftTransactionFile, record)) {
    return make_error("The draft switch could not be started safely.");
  }
  return {};
}

model::DraftMeta* find_draft(model::DraftsState& state, std::string_view id) {
  for (model::DraftMeta& draft : state.drafts) {
    if (draft.id == id) return &draft;
  }
  return nullptr;
}

void remove_draft_file(const fs::path& path) {
  std::error_code error;
  if (fs::remove(path, error)) {
    storage_step("drafts:removed");
    (void)sync_folder(path.parent_path());
  }
}

}  // namespace sorvel::persistence
