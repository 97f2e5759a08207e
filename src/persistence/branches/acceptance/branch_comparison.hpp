// The three-way comparison of a branch: everything the working copy changed against its base,
// each change with how the canon stands towards it, and a revision that covers the branch and
// canon files it was made from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/domain/branches/branch_diff.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"

namespace sorvel::persistence {

// What a compared change lies in, in the order an acceptance plans them: a member of a JSON
// document, a whole file compared by digest, or the book's draft list.
enum class ChangeKind { json, file, drafts };
// "json", "file" or "drafts".
std::string_view change_kind_text(ChangeKind kind);

struct ComparedChange {
  ChangeKind kind = ChangeKind::json;
  std::string label;
  std::vector<std::string> path_labels;
  domain::BranchChange change;
};

struct CanonDraft {
  std::string id;
  std::string name;
};

struct BranchComparison {
  std::uint32_t version = 2;
  std::string branch_id;
  std::string book_id;
  std::string world_id;
  std::optional<std::string> series_id;
  std::string book_title;
  std::string world_name;
  std::string revision;
  std::vector<ComparedChange> changes;
  std::vector<std::string> excluded_files;
  std::string canon_active_draft_id;
  std::vector<CanonDraft> canon_drafts;
};

// A branch its caller loaded, with the books read on the way.
struct LoadedBranch {
  model::BranchSnapshot snapshot;
  LoadedBranchBooks books;
};

// What a caller can hand the comparison to spare it work on a large book.
struct ComparisonReuse {
  // The branch of `working_folder` as loaded under the storage lock the caller still holds: it
  // is not loaded again, and its books are taken.
  LoadedBranch* loaded = nullptr;
  // Receives the whole-book documents the comparison is done with, for the caller to free once
  // it has answered (freeing them costs about a fifth of a comparison).
  SpentParts* spent = nullptr;
  // The canon book as the owner check read it: taken while the file still holds those bytes.
  OwnerBookRead* canon_book = nullptr;
};

Result<BranchComparison> compare_branch(const std::filesystem::path& working_folder,
                                        const std::filesystem::path& canon_book_folder,
                                        const std::filesystem::path& canon_world_file,
                                        const std::optional<std::string>& expected_series,
                                        ComparisonReuse reuse = {});

// What the compare command does: under one hold of the storage lock, the branch of
// `working_folder` is loaded once, its original book's owners are resolved and the two compared;
// the books that were read are handed on rather than read again.
Result<BranchComparison> compare_branch_with_owners(const std::filesystem::path& working_folder,
                                                    const std::filesystem::path& series_registry,
                                                    SpentParts* spent);
// The same with this user's series registry, looked for only once the branch has been read.
Result<BranchComparison> compare_branch_with_owners(const std::filesystem::path& working_folder,
                                                    SpentParts* spent);

// Compact JSON in the record's field order.
std::string write_branch_comparison(const BranchComparison& comparison);

}  // namespace sorvel::persistence
