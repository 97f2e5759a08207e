// The depth orders of "/"-separated paths: shallow first for the directory changes of a
// multi-file transaction (each make finds its parent; walked backwards, each remove finds its
// children gone), deepest first for the folders a branch acceptance may remove. Only the count of
// "/" decides; paths of equal depth keep their order under a stable sort, and owners play no part.
// The order of the document paths an entry deletion removes is `deletion_path_order`
// (ordering.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvel::domain {

// The number of "/" in the text, empty pieces included.
std::size_t path_depth(std::string_view path);

struct DirectoryChange {
  std::string owner;
  std::string path;
  bool expected = false;
  bool present = false;
};

struct FolderKey {
  std::string owner;
  std::string path;
};

bool compare_paths_shallow_first(const DirectoryChange& a, const DirectoryChange& b);
bool compare_paths_deepest_first(const FolderKey& a, const FolderKey& b);

}  // namespace sorvel::domain
