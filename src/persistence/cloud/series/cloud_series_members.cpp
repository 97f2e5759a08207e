#include "src/persistence/cloud/series/cloud_series_members.hpp"

#include "src/persistence/library/library_project_check.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence::cloud_series {
namespace fs = std::filesystem;

Result<std::vector<std::string>> cloud_series_member_paths(const fs::path& registry,
                                                           const std::optional<std::string>& series_id,
                                                           const std::optional<std::string>& world_file) {
  auto series_list = load_series_list(registry);
  if (!series_list) return std::move(series_list).take_error();
  std::vector<std::string> members;
  for (const model::Series& series : *series_list) {
    const bool by_id = series_id && *series_id == series.id;
    const bool by_world =
        series.world_path && world_file &&
        paths_equivalent((fs::path(*series.world_path) / "world.json").string(), *world_file);
    if (!by_id && !by_world) continue;
    for (const model::SeriesBookRef& book : series.books) members.push_back(book.project_path);
  }
  return members;
}

}  // namespace sorvel::persistence::cloud_series
