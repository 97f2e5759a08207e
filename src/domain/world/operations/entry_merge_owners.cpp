/*
 * Decides whether an entry-merge recovery may proceed by comparing the marker's owners with those
 * found now. Folder texts are first brought to a comparable form, and one that has no such form
 * matches nothing, so doubt ends in refusal. The disk is not consulted.
 */
#include "src/domain/world/operations/entry_merge_owners.hpp"

#include <optional>

namespace sorvel::domain {

namespace fs = std::filesystem;

namespace {

// A folder as recovery may compare it: absolute, without "." or ".." steps (a ".." after a
// linked folder leads elsewhere than its text says), a final separator not counted.
std::optional<fs::path> comparable_folder(const fs::path& folder) {
  if (!folder.is_absolute()) return std::nullopt;
  fs::path out;
  for (const fs::path& step : folder) {
    if (step == "." || step == "..") return std::nullopt;
    // A final separator yields an empty last step; leaving it out makes "/a/b/" equal to "/a/b".
    if (!step.empty()) out /= step;
  }
  return out;
}

std::optional<fs::path> comparable_text_folder(std::string_view text) {
  // System calls end a path at a NUL, so the text compared could differ from the folder opened.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return comparable_folder(fs::path(std::string(text)));
}

// Two identical texts still differ here when neither is comparable, as with two relative paths.
bool same_folder(std::string_view a, std::string_view b) {
  auto left = comparable_text_folder(a);
  auto right = comparable_text_folder(b);
  return left && right && *left == *right;
}

}  // namespace

bool marker_matches_inspection(const model::EntryMergeRecoveryRecord& marker, const EntryMergeOwners& found) {
  if (marker.world_id != found.world_id || marker.book_ids != found.book_ids) return false;
  // With equal sizes, finding each marker key among the found owners proves that both hold the
  // same keys.
  if (marker.roots.size() != found.roots.size()) return false;
  for (const auto& [owner, folder] : marker.roots) {
    auto other = found.roots.find(owner);
    if (other == found.roots.end() || !same_folder(folder, other->second)) return false;
  }
  return true;
}

bool roots_contain_folder(const model::TextMap& roots, const fs::path& folder) {
  const auto wanted = comparable_folder(folder);
  if (!wanted) return false;
  for (const auto& [owner, text] : roots) {
    if (auto root = comparable_text_folder(text); root && *root == *wanted) return true;
  }
  return false;
}

Result<void> check_entry_merge_owners(const model::EntryMergeRecoveryRecord& marker,
                                      const EntryMergeOwners& found, const fs::path& folder) {
  if (!marker_matches_inspection(marker, found) || !roots_contain_folder(found.roots, folder))
    return make_error(std::string(kEntryMergeOwnersChanged));
  return {};
}

}  // namespace sorvel::domain
