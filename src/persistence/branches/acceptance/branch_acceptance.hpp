// Taking chosen changes of a branch back into its canon book and World. The planner turns a
// selection from the three-way comparison into exact file and folder writes, checked against
// everything that would leave the canon inconsistent; it writes nothing. The run writes a plan
// through the journalled transaction under the branch recovery record, so a crash at any point
// is finished or rolled back when the book or World is next opened.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/world/history.hpp"
#include "src/persistence/branches/lifecycle/branch_recovery_marker.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::model {
struct Book;
struct World;
}  // namespace sorvel::model

namespace sorvel::persistence {

// Where the two owners of one version of a book live: "book" and "world", each a canonical
// folder. Owner-relative paths resolve against it as against any transaction's owners.
struct OwnerRoots : TransactionOwners {
  using TransactionOwners::TransactionOwners;
  explicit OwnerRoots(TransactionOwners owners) : TransactionOwners(std::move(owners)) {}
};

// (owner, owner-relative path), ordered by owner then path, byte by byte.
using FileKey = std::pair<std::string, std::string>;
using FileKeys = std::set<FileKey>;

// One planned canon write: the digest of the canon bytes it was planned against (none: no file)
// and the new content (none: delete the file).
struct PlannedFile {
  std::string owner;
  std::string path;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

struct AcceptancePlan {
  std::string revision;
  std::vector<PlannedFile> files;
  std::vector<model::AcceptanceDirectory> directories;
};

// None for a missing file; the path rule's or the system's text for anything else that fails.
Result<std::optional<std::string>> read_owner_file(const OwnerRoots& roots, const std::string& owner,
                                                   const std::string& path);

// Puts the canon's own details (members the comparison normalised away, the canon's times) back
// wherever the merge left a part as the canon had it. `canon`, `normalized` and `branch` may be
// null; `under_fields` stops the filling of times below a "fields" member.
json::Value restore_canon_details(const json::Value* canon, const json::Value* normalized, const json::Value& merged,
                                  const json::Value* branch, bool under_fields);

// The bytes an accepted file will have: the plan's when it writes the file, else the canon's.
// "Required accepted file is missing: {path}" when neither has it.
Result<std::string> require_accepted_file(const std::vector<PlannedFile>& plan, const OwnerRoots& canon_roots,
                                          const std::string& owner, const std::string& path);

// One accepted manuscript still belongs to the canon: the canon's book id, no branch mark, and an
// active style profile that names one of its profiles.
Result<void> check_accepted_book(const model::Book& manuscript, const std::string& book_id);

// The accepted book, dormant drafts, draft list and styles must still form one coherent book.
// Answers the files they and the World reference.
Result<std::vector<FileKey>> check_accepted_manuscripts(const model::Book& book, const model::World& world,
                                                        const std::string& book_file,
                                                        const std::string& styles_file,
                                                        const FileKeys& accepted,
                                                        const std::vector<PlannedFile>& plan,
                                                        const OwnerRoots& canon_roots);

// Refuses a selection that leaves the canon missing an image asset, a source attachment, a Wiki
// page's reference or a readable apparatus that it did not already miss.
Result<void> check_branch_dependencies(const FileKeys& canon_keys, const FileKeys& accepted_keys,
                                       const std::string& book_file, const OwnerRoots& canon_roots,
                                       const std::vector<PlannedFile>& plan);

// New content of the canon's world.json as it is written: read and checked as any World about to
// be written, then pretty-printed with its keys in byte order.
Result<std::string> normalize_world_content(const std::string& bytes);

// Plans an acceptance under the storage lock. `canon_world_file` is the canon world.json.
Result<AcceptancePlan> apply_branch_acceptance(const std::filesystem::path& project_path,
                                               const std::filesystem::path& canon_book_folder,
                                               const std::filesystem::path& canon_world_file,
                                               const std::optional<std::string>& series_id,
                                               const model::BranchAcceptanceRequest& request);

// The review with its token, and what the run needs of it.
struct PreparedAcceptance {
  model::AcceptanceReview review;
  Owners owners;
  AcceptancePlan plan;
};
Result<PreparedAcceptance> prepare_branch_acceptance(const std::filesystem::path& project_path,
                                                     const std::filesystem::path& registry,
                                                     const model::BranchAcceptanceRequest& request);

Result<model::AcceptanceReview> review_branch_acceptance(const std::filesystem::path& project_path,
                                                         const std::filesystem::path& registry,
                                                         const model::BranchAcceptanceRequest& request);

Result<model::AcceptanceResult> run_branch_acceptance(const std::filesystem::path& project_path,
                                                      const std::filesystem::path& registry,
                                                      const model::BranchAcceptanceRequest& request,
                                                      const std::string& token,
                                                      const std::optional<std::string>& confirmed_series_id);

// Whether the disk holds the plan's after side (or, with `after_side` false, its before side).
Result<bool> canon_matches_plan(const Owners& owners, const AcceptancePlan& plan, bool after_side);

// The recovery record's copies in every owner folder, written before the transaction and
// cleared after a clean commit.
Result<Record> write_branch_recovery(const Owners& owners);
Result<void> clear_branch_recovery(const Record& record);

// The owners of the canon book at `book_root` as they are on disk now; the recovery of an
// interrupted acceptance compares them with its record.
Result<Owners> current_branch_owners(const std::filesystem::path& book_root, const std::filesystem::path& registry);

// Lets the loaders finish an interrupted acceptance (installs `current_branch_owners`).
void install_branch_recovery();

}  // namespace sorvel::persistence
