// Which books share a series, for the cloud screens: the members of the series with that
// identifier, or of the series whose shared World is that "world.json".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence::cloud_series {

// Whether the series is the one with that identifier (byte for byte), or the one whose World
// file (its `worldPath` joined with "world.json") is the same file as `world_file`.
bool series_matches_id_or_world(const model::Series& series, const std::optional<std::string>& series_id,
                                const std::optional<std::string>& world_file);

// The book folders of every matching series (series in list order, books in stored order,
// duplicates kept); neither argument matches nothing. The list is taken over: its paths move out.
std::vector<std::string> series_member_project_paths(std::vector<model::Series> series_list,
                                                     const std::optional<std::string>& series_id,
                                                     const std::optional<std::string>& world_file);

// The same over the series registry file; fails only when the registry cannot be read.
Result<std::vector<std::string>> cloud_series_member_paths(const std::filesystem::path& registry,
                                                           const std::optional<std::string>& series_id,
                                                           const std::optional<std::string>& world_file);

}  // namespace sorvel::persistence::cloud_series
