// Which books share a series, for the cloud screens: the members of the series with that
// identifier, or of the series whose shared World is that "world.json".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"

namespace sorvel::persistence::cloud_series {

// The book folders of every matching series (series in list order, books in stored order,
// duplicates kept); neither argument matches nothing.
Result<std::vector<std::string>> cloud_series_member_paths(const std::filesystem::path& registry,
                                                           const std::optional<std::string>& series_id,
                                                           const std::optional<std::string>& world_file);

}  // namespace sorvel::persistence::cloud_series
