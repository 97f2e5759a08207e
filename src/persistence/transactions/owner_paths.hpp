// Owner-relative paths: the only way transaction journals and project files name a file. A path
// resolves under its owner's canonical root and never leaves it or passes through a link.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "json/result.hpp"

namespace sorvel::persistence {

// Owner key -> canonical root folder.
using TransactionOwners = std::map<std::string, std::filesystem::path>;

// Refuses unknown owners, roots not in canonical form, empty, absolute, "\"-holding paths and
// empty, "." or ".." segments, and any existing component that is a symbolic link. Components
// that do not exist yet are allowed.
Result<std::filesystem::path> resolve_transaction_path(const TransactionOwners& owners,
                                                       const std::string& owner, const std::string& relative);

// Whether `path` is `folder` or lies inside it, component by component.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace sorvel::persistence
