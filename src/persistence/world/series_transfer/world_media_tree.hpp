// The pieces a series transfer and a promotion restore share: a World's media folder read whole,
// the media a World names that a set of files lacks, a World document made ready for writing,
// and the folder of a series' shared World.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

// Every regular file below `world` of an owner's folder by its owner-relative path ("world/…"),
// and every folder ("world" itself and each one below it), sorted. A missing `world` folder gives
// nothing. `within` names a folder of the owner that holds that `world` folder instead (the paths
// answered stay "world/…"). Links, other kinds of entry, names that are not Unicode or hold ":" or "\", a
// depth of 33 or more, more than 10,000 entries, a file over 64 MiB or 256 MiB in all are refused.
struct WorldMediaTree {
  std::map<std::string, std::string> files;
  std::vector<std::string> folders;
  std::uint64_t bytes = 0;
};
Result<WorldMediaTree> collect_world_media_folder(const TransactionOwners& owners, const std::string& owner,
                                                  const std::string& within = "");

// Reads a World from the document, checks its identities, and sets `schemaVersion` to the larger
// of its own value and 37.
Result<json::Value> prepare_world_value_for_write(json::Value document);

// "{sanitised name}.sorvelworld" beside the first book's folder; none without a parent folder or
// when nothing of the name is left.
std::optional<std::filesystem::path> series_world_folder_path(const std::filesystem::path& first_book,
                                                              const std::string& series_name);

// Present or not, a final link not followed; the system's text on any other failure.
Result<bool> inspect_path(const std::filesystem::path& path);

}  // namespace sorvel::persistence
