// The list of recent projects, recent_projects.json in the application data folder, most recent
// first. The three operations that change it hold the storage lock from read to write.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

struct RecentProject {
  std::string project_id;
  std::string name;
  std::string path;
  std::string last_opened_at;

  bool operator==(const RecentProject&) const = default;
};
SORVEL_JSON_RECORD(RecentProject);

inline constexpr const char* kRecentProjectsFile = "recent_projects.json";
inline constexpr std::size_t kRecentProjectsLimit = 100;

// An empty list when there is no file; a file that does not parse fails every operation.
ProjectResult<std::vector<RecentProject>> read_recent_projects(const std::filesystem::path& folder);
ProjectStatus write_recent_projects(const std::filesystem::path& folder,
                                    const std::vector<RecentProject>& list);

// Puts the project at the front (replacing entries for the same folder, and with `old_path` the
// entry of the same project at its old folder) and cuts the list to `limit`.
ProjectStatus update_recent_projects(const std::filesystem::path& folder,
                                     const std::filesystem::path& project,
                                     const model::ProjectManifest& manifest, std::size_t limit,
                                     const std::optional<std::filesystem::path>& old_path = std::nullopt);

// Removes the entries with exactly this path text and project id; answers whether any went.
ProjectResult<bool> forget_recent_entry(const std::filesystem::path& folder, const std::string& path,
                                        const std::string& project_id);

// After a project was deleted: removes its entries and writes the list.
ProjectStatus remove_recent_entries(const std::filesystem::path& folder, const std::string& project_id,
                                    const std::filesystem::path& project);

// Drops, in place and keeping the order, the entries at `current` and, when `previous` is given,
// the entries of `project_id` at `previous` (paths compared with `same_path_by_components`).
void drop_superseded_recent_entries(std::vector<RecentProject>& list, std::string_view current,
                                    std::string_view project_id, std::optional<std::string_view> previous);

}  // namespace sorvel::persistence
