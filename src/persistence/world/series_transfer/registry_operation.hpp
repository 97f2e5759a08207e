// What the series operations beside a registry share: the transfer of a World into the series
// and the restoration of a promoted World each leave a marker beside the registry, commit one
// journalled transaction, and remove the marker once the journal is gone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::persistence {

// The words for a registry path without a folder: the transfer's and the restoration's differ.
inline constexpr const char* kTransferRegistryFolderMissing = "Missing registry folder.";
inline constexpr const char* kRestoreRegistryFolderMissing = "Missing series registry folder.";

// The folder holding the registry ("." for a bare name), or `missing` when the path has none.
Result<std::filesystem::path> registry_folder(const std::filesystem::path& registry, const char* missing);

// Finishes or rolls back whichever registry operation a crash left behind, so a new one starts
// from a settled registry.
Result<void> recover_registry_operations(const std::filesystem::path& registry);

// Removes an operation's marker; `step` names the moment for the crash tests.
Result<void> remove_registry_marker(const std::filesystem::path& registry, const std::string& marker,
                                    const char* missing_folder, const char* step);

// The text of an operation's marker (its folder's path joined already), or nothing when there is
// none.
Result<std::optional<std::string>> read_registry_marker(const std::filesystem::path& marker);

// The recovery hook of an operation: whether its recovery found a marker is of no concern there.
template <Result<bool> (*recover)(const std::filesystem::path& registry)>
Result<void> registry_recovery_hook(const std::filesystem::path& registry) {
  auto found = recover(registry);
  if (!found) return std::move(found).take_error();
  return {};
}

// Publishes the marker (never over another), commits the transaction, and removes the marker
// when the journal has gone: a journal left behind keeps its marker for the recovery.
Result<void> commit_marked_transaction(const std::filesystem::path& registry, const std::string& marker,
                                       const char* missing_folder, const std::string& record_text,
                                       const char* removal_step, const std::filesystem::path& journal,
                                       const TransactionOwners& roots, const std::vector<FileChange>& files,
                                       const std::vector<DirectoryChange>& directories);

}  // namespace sorvel::persistence
