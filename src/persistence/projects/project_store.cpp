#include "src/persistence/projects/project_store.hpp"

#include <future>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/suggestion_store/suggestion_recovery.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kNewerMusic =
    "This music block needs a newer Sorvel version. Your project has not been changed.";
constexpr const char* kSavedNewerMusic =
    "The saved project now contains music from a newer Sorvel version. Reopen it in a compatible version "
    "before saving; its files have not been changed.";
constexpr const char* kBranchChanged =
    "The experimental branch identity changed. Reopen the branch before saving; the project was not changed.";
constexpr const char* kCompanionChanged =
    "The companion generation record changed. Reopen the companion before saving; the project was not "
    "changed.";

ProjectResult<fs::path> project_child(const fs::path& folder, const std::string& name) {
  return resolve_project_child_path(folder, name, ChildKind::File);
}

// The stored text of `book`, to replace the file at `path`; a number in it that is not finite
// refuses the write, as write_json_file does.
ProjectResult<std::string> book_text_for(const fs::path& path, const model::Book& book) {
  // A saved book is usually close to the size it had: reserving a little more spares the copies
  // of a growing string of megabytes (pages never written are never touched).
  std::string text;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec) text.reserve(static_cast<std::size_t>(size + size / 4) + 4096);
  if (auto written = json::write_stored_with([&] { model::write_book(book, text, 0); }); !written)
    return ProjectError::json(written.error());
  return text;
}

ProjectStatus write_book_to(const fs::path& path, const model::Book& book) {
  auto text = book_text_for(path, book);
  if (!text) return text.error();
  return write_stored_text(path, *text);
}

ProjectStatus write_manifest_to(const fs::path& folder, const model::ProjectManifest& manifest) {
  return write_json_file(folder / kManifestFile, manifest);
}

// Both records are compared as the JSON values they are written as. The stored one is read as a
// record first: its file holds 32-bit floats in their short text form ("0.1"), which a parsed
// value keeps as the nearest double, while a record's value form widens the float itself, so the
// raw stored value would differ from an unchanged record wherever such a float occurs.
bool same_companion_record(const json::Value& stored, const model::CompanionRecord& book) {
  auto record = json::read_value<model::CompanionRecord>(stored);
  return record && json::to_value(*record) == json::to_value(book);
}

}  // namespace

ProjectResult<model::Book> read_book_file(const fs::path& path, const BookReader* reader) {
  StorageGuard guard = storage_lock();
  auto text = read_whole_stored_text(path, true, FileKind::Book);
  if (!text) return text.error();
  auto book = reader ? (*reader)(*text) : model::deserialize_book(*text);
  if (!book) return ProjectError::json(book.error());
  return std::move(*book);
}

ProjectResult<model::StylesFile> read_styles_file(const fs::path& path) {
  StorageGuard guard = storage_lock();
  auto text = read_whole_stored_text(path, true, FileKind::Record);
  if (!text) return text.error();
  auto styles = model::parse_styles_file(*text);
  if (!styles) return ProjectError::json(styles.error());
  return std::move(*styles);
}

Result<void> check_music_versions(const std::vector<model::Section>& sections, bool& found_music) {
  for (const model::Section& section : sections) {
    const std::vector<model::ContentNode>* nodes = nullptr;
    if (auto* front = std::get_if<model::FrontMatterBlock>(&section))
      nodes = &front->nodes;
    else if (auto* chapter = std::get_if<model::Chapter>(&section))
      nodes = &chapter->nodes;
    else if (auto* back = std::get_if<model::BackMatterBlock>(&section))
      nodes = &back->nodes;
    else if (auto* volume = std::get_if<model::Volume>(&section)) {
      if (auto r = check_music_versions(volume->sections, found_music); !r) return r;
    }
    if (nodes == nullptr) continue;
    for (const model::ContentNode& node : *nodes) {
      std::optional<std::uint8_t> revision;
      if (auto* playlist = std::get_if<model::PlaylistBlock>(&node))
        revision = playlist->schema_revision;
      else if (auto* cue = std::get_if<model::ListeningCueBlock>(&node))
        revision = cue->schema_revision;
      if (!revision) continue;
      if (*revision != 1) return make_error(kNewerMusic);
      found_music = true;
    }
  }
  return {};
}

Result<bool> check_bible_source_music(const model::Book& book) {
  bool found_music = false;
  if (auto r = check_music_versions(book.sections, found_music); !r) return std::move(r).take_error();
  if (book.box_set_books) {
    for (const model::BoxSetBook& member : *book.box_set_books) {
      if (auto r = check_music_versions(member.sections, found_music); !r) return std::move(r).take_error();
    }
  }
  return found_music;
}

Result<void> check_saved_music(const model::StoredBookView& stored) {
  if (!model::stored_music_current(stored)) return make_error(kSavedNewerMusic);
  return {};
}

ProjectStatus companion_book_state(const fs::path& folder, const model::Book& book) {
  if (auto r = check_bible_source_music(book); !r) return ProjectError::invalid_manifest(r.error());
  StorageGuard guard = storage_lock();  // re-entrant: callers that hold it already pass at once
  auto binding = find_branch_of_project(folder);
  if (!binding) return binding.error();
  const auto& claimed = book.metadata.experimental_branch;
  if (!binding->has_value()) {
    if (claimed) return ProjectError::invalid_manifest(kBookBranchMismatch);
    return project_ok();
  }
  const BranchBinding& bound = **binding;
  const bool matches = claimed && book.id == bound.branch_book_id && claimed->id == bound.identity.id &&
                       claimed->name == bound.identity.name &&
                       claimed->base_book_id == bound.identity.base_book_id &&
                       claimed->base_world_id == bound.identity.base_world_id;
  if (!matches) return ProjectError::invalid_manifest(kBookBranchMismatch);
  return project_ok();
}

ProjectResult<LoadedProject> load_project(const fs::path& folder, const BookReader* reader) {
  StorageGuard guard = storage_lock();
  if (auto r = check_pending_recoveries(folder); !r) return ProjectError::invalid_manifest(r.error());
  if (auto r = check_suggestion_transaction(folder); !r) return ProjectError::invalid_manifest(r.error());
  if (auto r = ensure_no_pending_recovery(folder); !r) return ProjectError::invalid_manifest(r.error());
  auto info = followed_metadata(folder);
  if (!info || !info->has_value()) return ProjectError::not_found(path_display_text(folder));

  auto manifest = resolve_project_files_locked(folder);
  if (!manifest) return manifest.error();
  auto book_path = project_child(folder, manifest->book_file);
  if (!book_path) return book_path.error();
  auto book = read_book_file(*book_path, reader);
  if (!book) return damaged_if_json(book.error(), manifest->book_file);
  if (auto state = companion_book_state(folder, *book); !state) return state.error();

  auto styles_path = project_child(folder, manifest->styles_file);
  if (!styles_path) return styles_path.error();
  auto styles_info = followed_metadata(*styles_path);
  model::StylesFile styles;
  if (styles_info && !styles_info->has_value()) {
    styles.profiles = book->style_profiles;
    styles.active_profile_id = book->active_style_profile_id;
  } else {
    auto read = read_styles_file(*styles_path);
    if (!read) return damaged_if_json(read.error(), manifest->styles_file);
    styles = std::move(*read);
  }
  return LoadedProject{std::move(*manifest), std::move(*book), std::move(styles)};
}

ProjectStatus save_book_file(const fs::path& folder, const model::Book& book) {
  auto checked_music = check_bible_source_music(book);
  if (!checked_music) return ProjectError::invalid_manifest(checked_music.error());
  const bool music = *checked_music;
  if (!music) return project_ok();
  auto info = link_metadata(folder / kManifestFile);
  if (!info) return ProjectError::io(info.error());
  if (!info->has_value()) return project_ok();
  auto manifest = resolve_project_files_locked(folder);
  if (!manifest) return manifest.error();
  if (manifest->version != "1") return project_ok();
  manifest->version = "2";
  return write_manifest_to(folder, *manifest);
}

ProjectStatus save_book_file_checked(const fs::path& book_path, const model::Book& book) {
  StorageGuard guard = storage_lock();
  auto text = read_whole_stored_text(book_path, true, FileKind::Book);
  if (!text) return text.error();
  // The stored view reads only the compared keys and passes over everything else.
  auto stored = model::read_stored_book_view(*text);
  if (!stored) return ProjectError::json(stored.error());
  if (auto r = check_saved_music(*stored); !r) return ProjectError::invalid_manifest(r.error());
  // A stored branch must be the same branch of the same book: equal identities and equal ids.
  if (stored->metadata.experimental_branch != book.metadata.experimental_branch ||
      (stored->metadata.experimental_branch && stored->id != book.id)) {
    return ProjectError::invalid_manifest(kBranchChanged);
  }
  const auto& companion = stored->metadata.world_companion;
  const bool stored_has = companion.has_value() && !companion->is_null();
  const bool book_has = book.metadata.world_companion.has_value();
  if (stored_has != book_has) return ProjectError::invalid_manifest(kCompanionChanged);
  if (book_has &&
      (!same_companion_record(*companion, *book.metadata.world_companion) || stored->id != book.id)) {
    return ProjectError::invalid_manifest(kCompanionChanged);
  }
  return project_ok();
}

ProjectStatus save_updated_member_book(const fs::path& folder, const model::Book& book,
                                       const MemberBookCommit& commit) {
  StorageGuard guard = storage_lock();
  // A path holding NUL names no folder, so it holds no suggestion store to settle; the folder
  // step below answers it as not found.
  if (!holds_nul(folder.native()))
    if (auto r = check_suggestion_store_settled(folder); !r) return ProjectError::invalid_manifest(r.error());
  auto manifest = resolve_project_files_locked(folder);
  if (!manifest) return manifest.error();
  if (auto state = companion_book_state(folder, book); !state) return state;
  auto book_path = project_child(folder, manifest->book_file);
  if (!book_path) return book_path.error();
  // The new text is written, to a temporary, and flushed to the disk while the stored file is
  // checked: for a large book each takes tens of milliseconds, the flush far more on a busy disk.
  // The temporary takes the book's name only once every check passes; else it is removed.
  std::optional<StagedReplace> staged;
  std::future<ProjectStatus> written;
  std::string text;
  if (commit) {
    auto made = book_text_for(*book_path, book);
    if (!made) return made.error();
    text = std::move(*made);
  } else {
    auto begun = StagedReplace::begin(*book_path);
    if (!begun) return ProjectError::io(begun.error());
    staged.emplace(std::move(*begun));
    written = std::async(std::launch::async, [&]() -> ProjectStatus {
      auto made = book_text_for(*book_path, book);
      if (!made) return made.error();
      if (auto w = staged->write(*made); !w) return ProjectError::io(w.error());
      return project_ok();
    });
  }
  const ProjectStatus checked = save_book_file_checked(*book_path, book);
  ProjectStatus done = written.valid() ? written.get() : project_ok();
  if (!checked) return checked;
  // A book that cannot be written as JSON changes nothing, the manifest included.
  if (!done && done.error().kind == ProjectErrorKind::Json) return done;
  // A book with music is never left under a manifest that claims the older version, even when
  // its own write fails below.
  if (auto raised = save_book_file(folder, book); !raised) return raised;
  auto checked_music = check_bible_source_music(book);
  if (!checked_music) return ProjectError::invalid_manifest(checked_music.error());
  const bool music = *checked_music;
  manifest->updated_at = current_timestamp();
  if (music) manifest->version = "2";
  if (commit) return commit({manifest->book_file, std::move(text), std::move(*manifest)});
  if (!done) return done;
  if (auto committed = staged->commit(); !committed) return ProjectError::io(committed.error());
  storage_step("save-book-written");
  return write_manifest_to(folder, *manifest);
}

ProjectStatus save_project_files(const fs::path& folder, const model::Book& book,
                                 const model::StylesFile& styles) {
  StorageGuard guard = storage_lock();
  // A pending suggested-edits transaction is finished first, then its marker refuses the save.
  if (auto r = check_suggestion_store_settled(folder); !r) return ProjectError::invalid_manifest(r.error());
  auto manifest = resolve_project_files_locked(folder);
  if (!manifest) return manifest.error();
  if (auto state = companion_book_state(folder, book); !state) return state;
  auto book_path = project_child(folder, manifest->book_file);
  if (!book_path) return book_path.error();
  if (auto checked = save_book_file_checked(*book_path, book); !checked) return checked;
  if (auto raised = save_book_file(folder, book); !raised) return raised;
  auto checked_music = check_bible_source_music(book);
  if (!checked_music) return ProjectError::invalid_manifest(checked_music.error());
  const bool music = *checked_music;
  if (music) manifest->version = "2";
  manifest->updated_at = current_timestamp();
  if (auto written = write_book_to(*book_path, book); !written) return written;
  auto styles_path = project_child(folder, manifest->styles_file);
  if (!styles_path) return styles_path.error();
  if (auto written = write_json_file(*styles_path, styles); !written) return written;
  return write_manifest_to(folder, *manifest);
}

}  // namespace sorvel::persistence
