// The depth orders of "/"-separated paths: shallow first for the directory changes of a
// multi-file transaction (each make finds its parent; walked backwards, each remove finds its
// children gone), deepest first for the folders a branch acceptance may remove. Only the count of
// "/" decides; paths of equal depth keep their order under a stable sort, and owners play no part.
// The order in which an entry deletion removes the JSON Pointer paths of the entry's references
// from the World document: descending by the removal key of each path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace sorvel::domain {

// The number of "/" in the text, empty pieces included.
std::size_t path_depth(std::string_view path);

// One folder of a multi-file transaction, as its journal holds it; `present` is always the
// opposite of `expected`.
struct DirectoryChange {
  std::string owner;
  std::string path;
  bool expected = false;
  bool present = false;
};
SORVEL_JSON_RECORD(DirectoryChange);

struct FolderKey {
  std::string owner;
  std::string path;
};

bool compare_paths_shallow_first(const DirectoryChange& a, const DirectoryChange& b);
bool compare_paths_deepest_first(const FolderKey& a, const FolderKey& b);

// The sort key of a reference path: the text before its last "/" and the last piece read as an
// unsigned index (digits, one leading "+" allowed, within 64 bits), or no key without a "/".
struct ReferenceRemovalKey {
  std::string_view parent;
  std::optional<std::uint64_t> index;
};
std::optional<ReferenceRemovalKey> reference_removal_key(std::string_view path);

// Whether `a` is removed before `b`: its key is greater. Parents in descending byte order; within
// one parent numeric pieces first, highest first, then the others; paths without "/" last.
bool compare_reference_paths_for_removal(std::string_view a, std::string_view b);

}  // namespace sorvel::domain
