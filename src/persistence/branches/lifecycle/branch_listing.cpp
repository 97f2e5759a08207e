/*
 * Lists the branches of one book by walking the branch storage folder and fully loading each
 * branch found there. Every entry ends as a listed branch, a problem line or a silent skip, and
 * one bad branch does not stop the walk. Errors in finding the owners or reading the storage
 * folder itself do fail the whole call.
 */
#include "src/persistence/branches/lifecycle/branch_listing.hpp"

#include <algorithm>

#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

Result<model::BranchListing> list_branches(const std::string& project_path, const fs::path& series_registry) {
  StorageGuard guard = storage_lock();
  auto owners = resolve_branch_owners(project_path, series_registry);
  if (!owners) return std::move(owners).take_error();
  auto storage = branch_storage_dir(owners->project_path, false);
  if (!storage) return std::move(storage).take_error();

  model::BranchListing listing;
  auto present = followed_metadata(*storage);
  if (!present) return std::move(present).take_error();
  // No storage folder yet means no branches: an empty listing, not an error.
  if (!present->has_value()) return listing;
  auto canonical_storage = canonical_path(*storage);
  if (!canonical_storage) return std::move(canonical_storage).take_error();
  auto entries = list_folder(*canonical_storage);
  if (!entries) return std::move(entries).take_error();

  for (const auto& entry : *entries) {
    // Other names, such as staging folders starting with ".branch-stage-", are passed over without
    // a problem line.
    if (!is_uuid(entry.name)) continue;
    const fs::path working = *canonical_storage / entry.name / kWorkingFolderName;
    auto problem = [&](const std::string& text) { listing.problems.push_back(entry.name + ": " + text); };
    // Loaded without the discard check, because discarded branches are listed as well, with their
    // flag set.
    auto snapshot = load_branch_snapshot(working);
    if (!snapshot) {
      problem(snapshot.error());
      continue;
    }
    // Belongs to another book using the same storage folder, so it is not a problem of this one.
    if (snapshot->identity.base_book_id != owners->book_id || snapshot->base_project_path != owners->project_path) {
      continue;
    }
    auto marker = read_branch_discard_record(working, snapshot->identity.id);
    if (!marker) {
      problem(marker.error());
      continue;
    }
    listing.entries.push_back({path_display_text(working), snapshot->identity.name, snapshot->created_at,
                               snapshot->identity.id, marker->has_value()});
  }
  // Descending by creation time; branches with equal times keep the order in which the folder was
  // listed.
  std::stable_sort(listing.entries.begin(), listing.entries.end(),
                   [](const auto& a, const auto& b) { return a.created_at > b.created_at; });
  return listing;
}

}  // namespace sorvel::persistence
