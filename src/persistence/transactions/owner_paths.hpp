// Owner-relative paths: the only way transaction journals and project files name a file. A path
// resolves under its owner's canonical root and never leaves it or passes through a link.
#pragma once

#include <filesystem>
#include <map>
#include <set>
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

// The same resolution for a step that names many files: each owner's root is found canonical
// once, at its first use, and every path is still refused on the other grounds, link by link.
class OwnerPathResolver {
 public:
  explicit OwnerPathResolver(const TransactionOwners& owners) : owners_(owners) {}
  Result<std::filesystem::path> operator()(const std::string& owner, const std::string& relative);

 private:
  const TransactionOwners& owners_;
  std::set<std::string> canonical_roots_;
};

// Whether `path` is `folder` or lies inside it, component by component.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace sorvel::persistence
