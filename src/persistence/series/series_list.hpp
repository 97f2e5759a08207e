// The author's series registry `series.json`: a JSON array of series.
#pragma once

#include <filesystem>
#include <vector>

#include "json/result.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

// Under the storage lock: the pending series journals are settled (or refuse), then the list is
// read. A missing file is the empty list.
Result<std::vector<model::Series>> load_series_list(const std::filesystem::path& registry);

}  // namespace sorvel::persistence
