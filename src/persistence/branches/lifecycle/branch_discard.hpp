// Putting a branch aside and getting it back: the review gives a token over the branch's whole
// state; the change happens only while that token is current. Discarding deletes nothing; it
// writes the marker `.branch-discarded.json` into the working copy.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/world/history.hpp"

namespace sorvel::persistence {

Result<model::DiscardReview> review_branch_discard(const std::string& project_path,
                                                   const std::filesystem::path& series_registry,
                                                   const std::string& branch_id);

Result<model::DiscardResult> set_branch_discarded(const std::string& project_path,
                                                  const std::filesystem::path& series_registry,
                                                  const std::string& branch_id, const std::string& token,
                                                  bool discarded);

}  // namespace sorvel::persistence
