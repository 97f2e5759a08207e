#include "src/persistence/cloud/series/cloud_series_members.hpp"

#include "model/series/series.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence::cloud_series {
namespace fs = std::filesystem;

Result<std::vector<std::string>> cloud_series_member_paths(const fs::path& registry,
                                                           const std::optional<std::string>& series_id,
                                                           const std::optional<std::string>& world_file) {
  auto series_list = load_series_list(registry);
  if (!series_list) return std::move(series_list).take_error();
  // A World file matches through the file layer's path equivalence, the one every series lookup uses.
  const auto matches = [&](const model::Series& series) {
    if (series_id && *series_id == series.id) return true;
    if (!series.world_path || !world_file) return false;
    return series_store::paths_equivalent((fs::path(*series.world_path) / "world.json").string(), *world_file);
  };
  std::vector<std::string> paths;
  for (model::Series& series : *series_list)
    if (matches(series))
      for (model::SeriesBookRef& book : series.books) paths.push_back(std::move(book.project_path));
  return paths;
}

}  // namespace sorvel::persistence::cloud_series
