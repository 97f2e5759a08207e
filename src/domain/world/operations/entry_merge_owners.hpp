// The comparison an entry-merge recovery makes before it writes anything: the recovery marker
// read from disk names folders (`roots`), a World (`worldId`) and the books that own it
// (`bookIds`), and recovery may go on only when these are exactly the World and the owning books
// it finds now. A marker edited by hand, or left behind by books since moved, names folders that
// recovery must never write to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/feature/world/world_operations.hpp"

namespace sorvel::domain {

inline constexpr std::string_view kEntryMergeOwnersChanged =
    "Entry merge recovery owners changed. Restore their original paths and scope; backups retained.";

// What recovery finds: the folder of each owner by its owner key (the World's under "world"),
// as canonical absolute paths; the World's `id`; the `id` of each owning book by its owner key.
struct EntryMergeOwners {
  model::TextMap roots;
  std::string world_id;
  model::TextMap book_ids;
};

// True when the marker names exactly these owners: the same owner keys with the same folders
// (compared component by component; a marker's folder must be absolute and hold no "." or ".."
// step), the World's id, and the same owner keys with the same book ids.
bool marker_matches_inspection(const model::EntryMergeRecoveryRecord& marker, const EntryMergeOwners& found);

// True when one of the folders of `roots` is `folder`, compared as above.
bool roots_contain_folder(const model::TextMap& roots, const std::filesystem::path& folder);

// Both tests together, for the folder whose marker started the recovery; the refusal keeps the
// backups for inspection.
Result<void> check_entry_merge_owners(const model::EntryMergeRecoveryRecord& marker,
                                      const EntryMergeOwners& found, const std::filesystem::path& folder);

}  // namespace sorvel::domain
