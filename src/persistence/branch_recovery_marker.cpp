/*
 * Answers whether a folder carries the marker from its metadata first, so an entry that is no
 * regular file is refused before a read, and an unreadable one fails.
 */
#include "src/persistence/branch_recovery_marker.hpp"

#include "src/persistence/file_system.hpp"

namespace sorvel::persistence {

Result<bool> read_branch_recovery(const fs::path& folder) {
  const fs::path marker = folder / ".branch-recovery.json";
  auto info = link_metadata(marker);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return false;
  if (!S_ISREG((*info)->st_mode)) return make_error("Branch recovery marker is not a regular file");
  auto content = read_whole_file(marker);
  if (!content) return std::move(content).take_error();
  return true;
}

}  // namespace sorvel::persistence
