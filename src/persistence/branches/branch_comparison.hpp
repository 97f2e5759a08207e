// The three-way comparison of a branch: everything the working copy changed against its base,
// each change with how the canon stands towards it, and a revision that covers the branch and
// canon files it was made from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::persistence {

struct ComparedChange {
  std::string kind;  // "json", "file" or "drafts"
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

Result<BranchComparison> compare_branch(const std::filesystem::path& working_folder,
                                        const std::filesystem::path& canon_book_folder,
                                        const std::filesystem::path& canon_world_file,
                                        const std::optional<std::string>& expected_series);

// Compact JSON in the record's field order.
std::string write_branch_comparison(const BranchComparison& comparison);

}  // namespace sorvel::persistence
