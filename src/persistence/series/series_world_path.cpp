/*
 * Changes one series' link to its World folder inside a load and write of the registry that happen
 * under a single storage lock, so a refusal leaves the stored list alone.
 */
#include "src/persistence/series/series_world_path.hpp"

#include <algorithm>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

Result<model::Series> set_series_world_path(const fs::path& registry, const std::string& series_id,
                                            const std::optional<std::string>& world_dir) {
  auto guard = storage_lock();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  auto found =
      std::find_if(list->begin(), list->end(), [&](const model::Series& s) { return s.id == series_id; });
  if (found == list->end()) return make_error("That series could not be found.");
  const std::string trimmed = world_dir ? trim_unicode_space(*world_dir) : std::string();
  // A folder that holds no World file yet skips the branch check and is still stored, so a series
  // can point at a World before it exists. No path and a blank path both arrive here as empty
  // text.
  if (!trimmed.empty() && folder_holds_world_json(trimmed)) {
    if (auto r = refuse_branch_world(fs::path(trimmed) / kWorldFileName); !r)
      return std::move(r).take_error();
  }
  if (trimmed.empty()) {
    found->world_path.reset();
  } else {
    found->world_path = trimmed;
  }
  if (auto written = write_series_registry(registry, *list); !written) return std::move(written).take_error();
  return *found;
}

}  // namespace sorvel::persistence
