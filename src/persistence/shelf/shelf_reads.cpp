/*
 * Answers two separate questions about a project folder. The status compares the manifest's edit
 * time with the newest file time found under the exports folder, and turns an unresolvable project
 * into a state instead of an error. The counts read and parse the whole book, and report the first
 * step that fails as text. The two paths share no state and meet only in the helper that reads a
 * file's modification time.
 */
#include "src/persistence/shelf/shelf_reads.hpp"

#include <sys/stat.h>

#include <vector>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::persistence {

SORVEL_JSON_RECORD_TABLE(ShelfStatus, "ShelfStatus", json::RecordOptions{},
                         json::field<&ShelfStatus::state>("state"),
                         json::field<&ShelfStatus::last_edit>("lastEdit", json::optional, json::omit_absent),
                         json::field<&ShelfStatus::last_export>("lastExport", json::optional, json::omit_absent),
                         json::field<&ShelfStatus::detail>("detail", json::optional, json::omit_absent),
                         json::field<&ShelfStatus::book_modified_ms>("bookModifiedMs", json::optional,
                                                                     json::omit_absent));

SORVEL_JSON_RECORD_TABLE(ShelfBookCounts, "ShelfBookCounts", json::RecordOptions{},
                         json::field<&ShelfBookCounts::words>("words"),
                         json::field<&ShelfBookCounts::chapters>("chapters"),
                         json::field<&ShelfBookCounts::updated_at>("updatedAt"),
                         json::field<&ShelfBookCounts::modified_ms>("modifiedMs"));

namespace {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// Keeps the nanoseconds, so an export written within the same second as the edit is still ordered
// correctly against it.
Instant instant_of(const struct timespec& time) {
  return Instant(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

// Milliseconds since 1970 of a file's modification time; none before 1970 or on failure.
std::optional<std::uint64_t> modified_ms(const fs::path& path) {
  auto info = followed_metadata(path);
  if (!info || !info->has_value()) return std::nullopt;
  const struct timespec& time = (*info)->st_mtim;
  // Checked before the cast below, because a negative second count would wrap to a huge unsigned
  // number.
  if (time.tv_sec < 0) return std::nullopt;
  // The division drops what is left below a millisecond: 1700000000 s and 250999999 ns give
  // 1700000000250.
  return static_cast<std::uint64_t>(time.tv_sec) * 1000 +
         static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

// The newest last-write time of any entry under the folder that is not a folder itself; links
// inside count as entries and are not followed, while the exports folder itself may be a link.
std::optional<Instant> newest_export(const fs::path& root) {
  auto info = followed_metadata(root);
  // No exports folder means no export, which the probe reports as "draft".
  if (!info || !info->has_value()) return std::nullopt;
  std::optional<Instant> newest;
  // Folders still to visit wait in this list instead of in recursive calls, so deep nesting does
  // not use up the call stack.
  std::vector<fs::path> folders{root};
  while (!folders.empty()) {
    // Moved out before pop_back, which destroys the element.
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    auto entries = folder == root ? list_folder_reached_through_links(folder) : list_folder(folder);
    // A folder that cannot be listed is passed over; files found elsewhere still count.
    if (!entries) continue;
    for (const FolderEntry& entry : *entries) {
      if (entry.type == EntryType::Folder) {
        folders.push_back(folder / entry.name);
        continue;
      }
      const Instant written = instant_of(entry.modified);
      // Folders never reach this line, so an exports tree made up of empty folders leaves the
      // result empty.
      if (!newest || written > *newest) newest = written;
    }
  }
  return newest;
}

// "exports//" becomes "exports". The emptiness test comes first because text made only of slashes
// shrinks to nothing, and back() must not be called on an empty string.
std::string trailing_slashes_removed(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

void write_shelf_status(const ShelfStatus& status, std::string& out) { json::write_compact(status, out); }

std::string unreadable_shelf_status(std::string_view detail) {
  std::string out;
  // The values follow the order of the struct's fields: state, last edit, last export, detail,
  // book time.
  write_shelf_status({"unreadable", std::nullopt, std::nullopt, std::string(detail), std::nullopt}, out);
  return out;
}

ShelfStatus probe_shelf_status(const fs::path& project) {
  auto manifest = resolve_project_files(project);
  if (!manifest) return {"unreadable", std::nullopt, std::nullopt, manifest.error_text(), std::nullopt};
  const std::string exports = trailing_slashes_removed(manifest->exports_dir);
  const std::optional<Instant> exported = newest_export(project / exports);
  const std::optional<Instant> edited = parse_rfc3339(manifest->updated_at);
  ShelfStatus status;
  // Without an export the answer is "draft", whatever the edit time. With one, an edit time that
  // does not parse counts as "stale", since nothing shows the export is newer. Equal times are
  // "current": an edit at 10:00:00 with an export at 10:00:00 is current, with one at 09:59:59
  // stale.
  status.state = !exported ? "draft" : (edited && *exported < *edited) || !edited ? "stale" : "current";
  // The stored text is passed on even when it did not parse as a time above.
  status.last_edit = manifest->updated_at;
  if (exported) status.last_export = format_timestamp(*exported);
  status.book_modified_ms = modified_ms(project / manifest->book_file);
  return status;
}

std::string read_shelf_status(const fs::path& project) {
  std::string out;
  write_shelf_status(probe_shelf_status(project), out);
  return out;
}

Result<ShelfBookCounts> read_book_counts(const fs::path& project) {
  auto info = followed_metadata(project);
  // A plain file at this path is also answered as not found, since a project has to be a folder.
  if (!info || !info->has_value() || !S_ISDIR((*info)->st_mode)) {
    return make_error("Project not found: " + path_display_text(project));
  }
  auto manifest_path = resolve_project_child_path(project, kManifestFile, ChildKind::File);
  if (!manifest_path) return make_error(manifest_path.error_text());
  // Read whole, as project resolution reads it: a manifest that opens the book is counted.
  auto manifest_bytes = read_whole_file(*manifest_path, FileKind::Manifest);
  if (!manifest_bytes) return make_error(std::string("manifest.json: ") + manifest_bytes.error());
  auto manifest = model::parse_project_manifest(*manifest_bytes);
  if (!manifest) return make_error("manifest.json: " + manifest.error());
  // Versions are compared as text, so "1.0" is refused as well.
  if (manifest->version != "1" && manifest->version != "2") {
    return make_error("manifest.json: unsupported version '" + manifest->version +
                      "', supported versions are 1 and 2");
  }
  auto book_path = resolve_project_child_path(project, manifest->book_file, ChildKind::File);
  if (!book_path) return make_error(book_path.error_text());
  auto book_bytes = read_book_bytes(*book_path);
  // From here on errors begin with the book file's name from the manifest, which tells them apart
  // from the "manifest.json: " ones above.
  if (!book_bytes) return make_error(manifest->book_file + ": " + book_bytes.error());
  auto book = model::deserialize_book(*book_bytes);
  if (!book) return make_error(manifest->book_file + ": " + book.error());

  // A modification time that cannot be had leaves its field empty and does not fail the counts.
  return ShelfBookCounts{domain::book_word_total(*book), domain::count_book_chapters(*book),
                         manifest->updated_at, modified_ms(*book_path)};
}

}  // namespace sorvel::persistence
