// Bringing a branch back from a book archive (version 2: a ZIP holding the branch's working
// project, its `branch.json` and its immutable base). The review reads and checks the whole
// archive and names it by its SHA-256; the restore accepts that review only while a fresh one is
// identical, builds the branch in a ".restore-" staging folder, verifies every file against the
// archive's inventory while writing it, loads the staged branch, and publishes it by one rename.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/feature/exchange.hpp"
#include "model/world/history.hpp"

namespace sorvel::archive {
class ZipArchive;
}

namespace sorvel::persistence {

inline constexpr std::string_view kRestoreStagingPrefix = ".restore-";

// The archive file opened for reading with its ZIP directory read; unsafe names and kinds are
// listed as they are, for `read_branch_archive` to refuse.
Result<archive::ZipArchive> open_branch_archive(const std::filesystem::path& path);

// Not empty, no backslash or colon, and every "/"-separated segment non-empty and neither "."
// nor "..".
bool is_safe_archive_path(std::string_view name);

// Where an archive entry goes inside the staged branch: "project/REST" to
// "Working.bookproj/REST", "branch/REST" to "REST"; anything else is only verified.
std::optional<std::string> archive_entry_target(std::string_view name);

struct BranchArchive {
  model::ArchiveInventory inventory;
  model::BranchSnapshot snapshot;
};

// The inventory and the archived branch record, after checking the layout, every entry against
// the inventory, and the archived identity. Reads only the directory and three small entries.
Result<BranchArchive> read_branch_archive(archive::ZipArchive& archive);

// The SHA-256 of an archive file as 64 lower-case hexadecimal characters, read in 64 KiB pieces.
Result<std::string> hash_archive_file(const std::filesystem::path& path);

// Under the storage lock; writes nothing.
Result<model::ArchiveReview> review_branch_archive(const std::string& project_path,
                                                   const std::filesystem::path& series_registry,
                                                   const std::string& archive_path);

// Under the storage lock for the whole run; never replaces an existing branch.
Result<model::CreatedBranch> restore_branch_archive_locked(const std::string& project_path,
                                                           const std::filesystem::path& series_registry,
                                                           const model::ArchiveReview& expected);

}  // namespace sorvel::persistence
