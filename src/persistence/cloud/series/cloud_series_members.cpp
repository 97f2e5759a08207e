/*
 * Finds the book folders that share a series, chosen by identifier or by World file. The registry
 * is loaded into a list, each series is tested, and the paths of the matching ones are moved into
 * the result. Several series may match, because the search doesn't stop at the first.
 */
#include "src/persistence/cloud/series/cloud_series_members.hpp"

#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence::cloud_series {
namespace fs = std::filesystem;

// A World file matches through the file layer's path equivalence, the one every series lookup uses.
bool series_matches_id_or_world(const model::Series& series, const std::optional<std::string>& series_id,
                                const std::optional<std::string>& world_file) {
  // A matching identifier settles it; a different one still lets the World file decide.
  if (series_id && *series_id == series.id) return true;
  if (!series.world_path || !world_file) return false;
  // A World path of "/w/S1" is compared as "/w/S1/world.json", so callers pass the file, not its
  // folder.
  return series_store::paths_equivalent((fs::path(*series.world_path) / "world.json").string(), *world_file);
}

std::vector<std::string> series_member_project_paths(std::vector<model::Series> series_list,
                                                     const std::optional<std::string>& series_id,
                                                     const std::optional<std::string>& world_file) {
  std::vector<std::string> paths;
  for (model::Series& series : series_list)
    if (series_matches_id_or_world(series, series_id, world_file))
      for (model::SeriesBookRef& book : series.books) paths.push_back(std::move(book.project_path));
  return paths;
}

Result<std::vector<std::string>> cloud_series_member_paths(const fs::path& registry,
                                                           const std::optional<std::string>& series_id,
                                                           const std::optional<std::string>& world_file) {
  auto series_list = load_series_list(registry);
  if (!series_list) return std::move(series_list).take_error();
  return series_member_project_paths(std::move(series_list).value(), series_id, world_file);
}

}  // namespace sorvel::persistence::cloud_series
