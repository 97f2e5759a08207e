#include "src/domain/world/operations/path_orderings.hpp"

#include <algorithm>

namespace sorvel::domain {

std::size_t path_depth(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

bool compare_paths_shallow_first(const DirectoryChange& a, const DirectoryChange& b) {
  return path_depth(a.path) < path_depth(b.path);
}

bool compare_paths_deepest_first(const FolderKey& a, const FolderKey& b) {
  return path_depth(a.path) > path_depth(b.path);
}

}  // namespace sorvel::domain
