// The journalled multi-file transaction: several files and folders under one or more owner
// folders change together, or recovery brings every one of them back, across a crash.
//
// Callers hold the storage lock for the whole of a commit or a recovery; this code takes no lock.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/transactions/transaction_journal.hpp"

namespace sorvel::persistence {

// One file to change. `before` is the content hash the caller reviewed (none: the file must not
// exist); `after` the new content (none: delete the file).
struct FileChange {
  std::string owner;
  std::string path;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// Publishes a journal with every before and after content, applies the changes through write
// slots, and commits with the "committed" marker. A failure after publication is followed by
// recovery, and the message says how recovery went.
Result<void> commit_file_transaction(const std::filesystem::path& transaction,
                                     const TransactionOwners& owners, const std::vector<FileChange>& files,
                                     const std::vector<DirectoryChange>& directories);

// Settles a pending transaction folder: retires a committed one, rolls an uncommitted one back.
// Changes nothing unless every destination and slot holds a state the journal accounts for.
Result<void> recover_file_transaction(const std::filesystem::path& transaction,
                                      const TransactionOwners& owners);

// Store gates: refuse journals that name anything outside the store's own files, then recover.
Result<void> recover_file_transaction_companion(const std::filesystem::path& transaction,
                                                const TransactionOwners& owners, const std::string& owner,
                                                const std::string& folder);
// `is_destination(owner, path, as_folder)` is the promotion store's own test of its destinations,
// asked with each entry's owner key as the journal names it.
Result<void> recover_file_transaction_promotion_restore(
    const std::filesystem::path& transaction, const TransactionOwners& owners,
    const std::string& restore_folder,
    const std::function<bool(const std::string& restore_folder, const std::string& owner,
                             const std::string& path, bool as_folder)>& is_destination);
Result<void> recover_file_transaction_suggestions(const std::filesystem::path& transaction,
                                                  const TransactionOwners& owners,
                                                  const std::string& allowed_path);
Result<void> recover_file_transaction_series_transfer(const std::filesystem::path& transaction,
                                                      const TransactionOwners& owners,
                                                      const std::string& destination_folder,
                                                      const std::string& destination_prefix,
                                                      const std::string& registry_path,
                                                      bool source_world_allowed);

}  // namespace sorvel::persistence
