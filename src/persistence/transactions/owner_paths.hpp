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

// The same resolution bound to one owner map, for a step that names many files. Every use
// resolves afresh: the owner's root is canonicalized and compared again, and links are checked
// again, so a root swapped for a link between two uses is still refused.
class OwnerPathResolver {
 public:
  explicit OwnerPathResolver(const TransactionOwners& owners) : owners_(owners) {}
  Result<std::filesystem::path> operator()(const std::string& owner, const std::string& relative) {
    return resolve_transaction_path(owners_, owner, relative);
  }

 private:
  const TransactionOwners& owners_;
};

// Whether `path` is `folder` or lies inside it, component by component.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace sorvel::persistence
