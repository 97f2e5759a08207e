// The branches of an original book, newest first; a branch folder that cannot be read becomes a
// problem line instead of failing the list.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/world/history.hpp"

namespace sorvel::persistence {

Result<model::BranchListing> list_branches(const std::string& project_path,
                                           const std::filesystem::path& series_registry);

}  // namespace sorvel::persistence
