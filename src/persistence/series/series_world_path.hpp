// Pointing a series at the folder of its shared World.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

// Under the storage lock: finds the series by exact id ("That series could not be found."), trims
// the folder text, refuses a branch's World in it, stores the trimmed text as `worldPath` (an
// empty text or none clears it) and rewrites the registry. Answers the changed series.
Result<model::Series> set_series_world_path(const std::filesystem::path& registry,
                                            const std::string& series_id,
                                            const std::optional<std::string>& world_dir);

}  // namespace sorvel::persistence
