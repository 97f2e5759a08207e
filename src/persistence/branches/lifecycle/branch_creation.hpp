// Making an experimental branch: check the sources, plan the snapshot, then build base copy,
// working copy and `branch.json` in a staging folder that becomes the branch folder by one
// rename. A failure removes the staging folder; the sources are only read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/world/history.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kStagingPrefix = ".branch-stage-";

// The name trimmed of Unicode white space, when it has 1 to 120 characters and no control
// character; otherwise "Give the branch a name of 1–120 characters".
Result<std::string> checked_branch_name(std::string_view name);

struct BranchRequest {
  std::string project_path;
  std::string world_file;
  std::filesystem::path storage;
  std::string name;
  std::string book_sha256;
  std::string world_sha256;
  std::optional<std::string> series_id;
};

Result<model::CreatedBranch> create_branch(const BranchRequest& request);

}  // namespace sorvel::persistence
