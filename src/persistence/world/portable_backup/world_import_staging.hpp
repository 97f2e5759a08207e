// What the portable World export and the World import share: a World folder's media tree read
// whole under its limits, and the change set handed to the World import transaction (each staged
// file checked against what its destination holds now, each folder against what stands there).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/transactions/transaction_journal.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kPortableWorldDocumentLimit = 33'554'432;  // 32 MiB
inline constexpr std::uint64_t kPortableMediaFileLimit = 67'108'864;      // 64 MiB
inline constexpr std::uint64_t kPortableMediaTotalLimit = 268'435'456;    // 256 MiB
inline constexpr int kPortableMediaDepthLimit = 33;
inline constexpr std::size_t kPortableMediaEntryLimit = 10'000;

// Every file below root/relative into `files` (keyed "relative/…"), every folder met, the first
// included, into `folders`. `total_bytes` counts what the caller staged already; `visited`
// counts folders and files of the whole collection. A missing starting folder adds nothing.
Result<void> collect_world_media_tree(const std::filesystem::path& root, const std::string& relative,
                                      std::map<std::string, std::string>& files,
                                      std::vector<std::string>& folders, std::uint64_t& total_bytes,
                                      std::size_t& visited, int depth);

struct TransactionFileChange {
  std::string owner;
  std::string path;
  std::optional<std::string> expected;  // digest of the file there now; none when absent
  std::string content;
};

// The destination check of one staged file.
Result<TransactionFileChange> plan_import_file(const std::string& path, std::string content,
                                               const TransactionOwners& owners);

// Whether the folder exists (a real folder) or is still to make; a file or a link there is refused.
Result<DirectoryChange> plan_import_folder(const std::string& folder, const TransactionOwners& owners);

// The change set of staged files and folders, in path order; only folders still to make kept.
struct WorldImportChanges {
  std::vector<TransactionFileChange> files;
  std::vector<DirectoryChange> folders;
};
Result<WorldImportChanges> plan_import_changes(const std::map<std::string, std::string>& staged,
                                               std::vector<std::string> folders,
                                               const TransactionOwners& owners);

// Commits the change set through the World folder's ".world-import-transaction".
Result<void> commit_world_import(const TransactionOwners& owners, const WorldImportChanges& changes);

json::Value text_list_json(const std::vector<std::string>& texts);

}  // namespace sorvel::persistence
