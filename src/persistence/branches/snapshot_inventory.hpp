// Tests and searches over the inventory of a branch snapshot: whether a source revision is listed,
// whether a book file is listed, and which book side files the branch writer rewrites.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "model/world/history.hpp"

namespace sorvel::persistence {

// Whether some record has exactly this owner, path and digest (byte for byte).
bool inventory_has_revision(const std::vector<model::SnapshotFile>& files, std::string_view owner,
                            std::string_view path, std::string_view sha256);

// Whether some record of the owner "book" has exactly this path.
bool inventory_lists_book_file(const std::vector<model::SnapshotFile>& files, std::string_view path);

// The next book file at the top of the book's folder or under "drafts/", ending in ".json", that
// is neither the book file nor "manifest.json"; `position` moves past it (or to the end).
const model::SnapshotFile* next_branch_side_file(const std::vector<model::SnapshotFile>& files,
                                                 std::size_t& position, std::string_view book_file);

}  // namespace sorvel::persistence
