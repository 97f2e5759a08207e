/*
 * Treats the list as one JSON array that is read whole, changed in memory and written back whole.
 * A list file that is found but cannot be read or parsed ends a change before anything is written.
 * Opening a project replaces its older entries by comparing path components, while the two
 * removals compare the path text exactly, so they rely on the form in which update_recent_projects
 * stored it.
 */
#include "src/persistence/settings/recent_projects.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"

namespace sorvel::persistence {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(RecentProject, "RecentProject", j::RecordOptions{},
                         j::field<&RecentProject::project_id>("projectId"),
                         j::field<&RecentProject::name>("name"), j::field<&RecentProject::path>("path"),
                         j::field<&RecentProject::last_opened_at>("lastOpenedAt"));

// An entry at `current` goes whatever its project id, since a folder is listed once. At `previous`
// the id must match too, because another project may be listed there. Example: p1 moves from A to
// B, and the list holds p1 at A, p2 at B and p2 at A; only p2 at A stays. Entries of the same
// project at a third folder also stay.
void drop_superseded_recent_entries(std::vector<RecentProject>& list, std::string_view current,
                                    std::string_view project_id, std::optional<std::string_view> previous) {
  std::erase_if(list, [&](const RecentProject& entry) {
    if (same_path_by_components(entry.path, current)) return true;
    return previous && entry.project_id == project_id && same_path_by_components(entry.path, *previous);
  });
}

ProjectResult<std::vector<RecentProject>> read_recent_projects(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kRecentProjectsFile;
  auto info = followed_metadata(path);
  if (!info || !info->has_value()) return std::vector<RecentProject>();
  // Read whole whatever its size: the list has no cap of its own beyond the entries it keeps.
  auto text = read_whole_file(path, FileKind::Settings, Links::Follow);
  if (!text) return ProjectError::io(text.error());
  // Invalid UTF-8 is reported as an io error before parsing; a json error therefore means the text
  // was valid but did not read as a list of these records.
  if (!json::is_valid_utf8(*text)) return ProjectError::io(std::string(json::kInvalidUtf8Stream));
  auto list = json::read_text<std::vector<RecentProject>>(*text);
  if (!list) return ProjectError::json(list.error());
  return std::move(*list);
}

// Takes no lock itself. A caller that writes back a changed list must have held the storage lock
// since reading it, or a change made in between is lost.
ProjectStatus write_recent_projects(const std::filesystem::path& folder,
                                    const std::vector<RecentProject>& list) {
  return write_json_file(folder / kRecentProjectsFile, list);
}

ProjectStatus update_recent_projects(const std::filesystem::path& folder,
                                     const std::filesystem::path& project,
                                     const model::ProjectManifest& manifest, std::size_t limit,
                                     const std::optional<std::filesystem::path>& old_path) {
  StorageGuard guard = storage_lock();
  // The folder may not exist yet when the first project is recorded.
  if (auto made = make_folders(folder); !made) return ProjectError::io(made.error());
  auto list = read_recent_projects(folder);
  if (!list) return list.error();

  // The display text is what gets stored; remove_recent_entries builds its text with the same
  // function, which is what lets its exact comparison match.
  const std::string project_text = path_display_text(project);
  const std::optional<std::string> old_text =
      old_path ? std::optional<std::string>(path_display_text(*old_path)) : std::nullopt;
  // This has to come before the insert: the new entry is itself at `current` and would be erased
  // with the old ones.
  drop_superseded_recent_entries(*list, project_text, manifest.project_id,
                                 old_text ? std::optional<std::string_view>(*old_text) : std::nullopt);
  list->insert(list->begin(),
               RecentProject{manifest.project_id, manifest.name, project_text, current_timestamp()});
  // The cut takes the oldest entries, at the end. With limit 3 and A, B, C listed, opening D gives
  // D, A, B, C and then drops C; opening B gives B, A, C and drops nothing. A limit of 0 leaves
  // the list empty.
  if (list->size() > limit) list->resize(limit);
  return write_recent_projects(folder, *list);
}

ProjectResult<bool> forget_recent_entry(const std::filesystem::path& folder, const std::string& path,
                                        const std::string& project_id) {
  StorageGuard guard = storage_lock();
  auto list = read_recent_projects(folder);
  if (!list) return list.error();
  // Both parts must match, so another project listed at the same path keeps its entry.
  const size_t removed = std::erase_if(*list, [&](const RecentProject& entry) {
    return entry.project_id == project_id && entry.path == path;
  });
  // Without a match the file is not rewritten.
  if (removed == 0) return false;
  if (auto written = write_recent_projects(folder, *list); !written) return written.error();
  return true;
}

// Unlike forget_recent_entry, this writes the list back even when no entry matched, and does not
// report whether one did.
ProjectStatus remove_recent_entries(const std::filesystem::path& folder, const std::string& project_id,
                                    const std::filesystem::path& project) {
  StorageGuard guard = storage_lock();
  auto list = read_recent_projects(folder);
  if (!list) return list.error();
  const std::string project_text = path_display_text(project);
  std::erase_if(*list, [&](const RecentProject& entry) {
    return entry.project_id == project_id && entry.path == project_text;
  });
  return write_recent_projects(folder, *list);
}

}  // namespace sorvel::persistence
