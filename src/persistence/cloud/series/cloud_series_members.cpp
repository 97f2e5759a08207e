#include "src/persistence/cloud/series/cloud_series_members.hpp"

#include "model/series/series.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence::cloud_series {
namespace fs = std::filesystem;

Result<std::vector<std::string>> cloud_series_member_paths(const fs::path& registry,
                                                           const std::optional<std::string>& series_id,
                                                           const std::optional<std::string>& world_file) {
  auto series_list = load_series_list(registry);
  if (!series_list) return std::move(series_list).take_error();
  return model::series_member_project_paths(std::move(series_list).value(), series_id, world_file);
}

}  // namespace sorvel::persistence::cloud_series
