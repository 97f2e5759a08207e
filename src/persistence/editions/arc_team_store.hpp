// The review team of a book ("arc-team.json", or its branch's own name in a branch working copy):
// loaded as stored, saved whole with a generation counter that refuses a stale copy, its members
// given ids and known states on the way in. A file that cannot be used blocks both until it is
// repaired: it is never moved aside or replaced by an empty team.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/feature/feature.hpp"
#include "model/feature/publishing/arc_team.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

// The path of a named side file of the project: the name beside the book, or in the working copy
// of an experimental branch, "<stem>.<branch id>.json".
Result<std::filesystem::path> resolve_project_side_file(const std::filesystem::path& project,
                                                        const std::string& name);

// The whole file, whatever its size (a team the program saved must read back), under the storage
// lock: Io when it cannot be read, Json when it is not an `ArcTeam`. Its version is not looked at.
ProjectResult<model::ArcTeam> read_arc_team_file(const std::filesystem::path& path);

// The review-copy log at `path` read whole as text under the storage lock and parsed as its list
// of entries: Io when it cannot be read (bytes that are not UTF-8 included), Json when it is not
// a list of `ArcLogEntry`. The file is never changed.
ProjectResult<std::vector<model::ArcLogEntry>> read_arc_log_file(const std::filesystem::path& path);

Result<model::ArcTeam> load_arc_team(const std::filesystem::path& project);
Result<model::ArcTeam> save_arc_team(const std::filesystem::path& project,
                                     std::vector<model::ArcTeamMember> members,
                                     std::optional<std::uint64_t> expected_generation);

}  // namespace sorvel::persistence
