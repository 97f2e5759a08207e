/*
 * Answers questions about a snapshot's file list by plain linear scans, without changing the list.
 */
#include "src/persistence/branches/snapshot_inventory.hpp"

namespace sorvel::persistence {

bool inventory_has_revision(const std::vector<model::SnapshotFile>& files, std::string_view owner,
                            std::string_view path, std::string_view sha256) {
  for (const auto& file : files) {
    if (file.owner == owner && file.path == path && file.sha256 == sha256) return true;
  }
  return false;
}

bool inventory_lists_book_file(const std::vector<model::SnapshotFile>& files, std::string_view path) {
  for (const auto& file : files) {
    if (file.owner == "book" && file.path == path) return true;
  }
  return false;
}

const model::SnapshotFile* next_branch_side_file(const std::vector<model::SnapshotFile>& files,
                                                 std::size_t& position, std::string_view book_file) {
  while (position < files.size()) {
    // The position moves on before the tests, so a caller that passes the same variable again gets
    // the next match, not this one. The list must stay unchanged between calls, as the result
    // points into it.
    const model::SnapshotFile& file = files[position++];
    if (file.owner != "book" || !file.path.ends_with(".json")) continue;
    // "notes.json" and "drafts/a.json" pass; "assets/a.json" does not.
    if (file.path.find('/') != std::string::npos && !file.path.starts_with("drafts/")) continue;
    if (file.path == book_file || file.path == "manifest.json") continue;
    return &file;
  }
  return nullptr;
}

}  // namespace sorvel::persistence
