// The drafts of one version of a book (base copy, working copy or canon) read as one unit: the
// open draft in the book file, the dormant ones in "drafts/<id>.json", listed by "drafts.json".
// Drafts are matched across versions by id only. Nothing is written.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/history.hpp"
#include "src/domain/branches/branch_diff.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

struct DraftManuscript {
  std::string path;
  json::Value document;  // null when the reading moved it into the list
  std::string bytes;
  bool owner_checked = false;  // taken from a known book whose owner the caller checked
};

struct DraftManuscripts {
  std::string active_draft_id;
  std::optional<std::string> list_bytes;
  json::Value list_value;  // {"drafts": [entry with its "content", ...]}
  std::optional<json::Value> list_document;
  std::set<std::string> registered_files;
  std::map<std::string, DraftManuscript> manuscripts;  // by draft id
};

// A book file the caller has read already: while the file still holds these bytes, its parsed
// document is taken instead of parsing a 20 MB book again.
struct KnownBook {
  std::string bytes;
  json::Value document;
  bool owner_checked = false;  // already read as a `Book` of the version's owner
  std::string sha256;          // the digest of `bytes`, when the caller has it
};

struct DraftReading {
  std::optional<KnownBook> active;  // the book file (the open draft)
  // Each manuscript's document moves into `list_value` (read it there): a comparison needs
  // no second copy of every book.
  bool documents_in_list_only = false;
};

// Reads and checks every draft the inventory lists; `active_path` is the book file.
Result<DraftManuscripts> read_draft_manuscripts(const TransactionOwners& roots,
                                                const std::vector<model::SnapshotFile>& inventory,
                                                const std::string& active_path, DraftReading reading = {});

// The draft list as the three-way diff compares it: no file names, counts or times, and each
// draft's content normalised as a book document. Takes the `list_value` of a version (moved in
// when the caller no longer needs it: the contents are whole books).
json::Value draft_list_value(json::Value list_value, const model::BranchSnapshot& snapshot, bool branch_side);

// The writes that take the selected draft changes into the canon: manuscript files in path
// order, then `drafts.json` when it changes. `requested_active` names the draft to open when
// the canon's open draft is deleted.
struct PlannedFile;
Result<std::vector<PlannedFile>> plan_draft_changes(const DraftManuscripts& canon, const DraftManuscripts& branch,
                                                    const model::BranchSnapshot& snapshot,
                                                    const std::vector<domain::BranchChange>& changes,
                                                    const std::vector<model::BranchAcceptanceSelection>& selections,
                                                    const std::optional<std::string>& requested_active);

}  // namespace sorvel::persistence
