// The file operations of the journalled transaction: owner-relative paths, content blobs
// ("backups"), the journal's checks and the steps that move a file or folder between states.
// None takes a lock; callers hold the storage lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/transactions/transaction_journal.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kPreparePrefix = ".branch-prepare-";
inline constexpr std::string_view kWriteSlotPrefix = ".branch-write-";
inline constexpr std::string_view kRetiredPrefix = ".branch-retired-";

// Present (a real folder), absent, or "Expected a regular directory" / the system's error.
Result<bool> regular_directory_state(const std::filesystem::path& path);

Result<std::optional<std::string>> read_regular_file_if_present(const std::filesystem::path& path);
Result<std::optional<std::string>> hash_file_if_present(const std::filesystem::path& path);

// Creates the file new (fails if anything has the name), writes, flushes it and its folder.
Result<void> write_new_file_synced(const std::filesystem::path& path, std::string_view bytes);

Result<std::optional<std::string>> load_transaction_backup(const std::filesystem::path& transaction,
                                                           const std::optional<std::string>& hash);

Result<Journal> load_transaction_journal(const std::filesystem::path& transaction,
                                         const TransactionOwners& owners);

Result<void> apply_journal_entry(const std::filesystem::path& transaction, const TransactionOwners& owners,
                                 const Entry& entry, const std::optional<std::string>& target_hash,
                                 const std::filesystem::path& destination);

Result<void> replace_file_through_slot(const std::filesystem::path& destination,
                                       const std::optional<std::string>& content,
                                       const std::filesystem::path& slot);

Result<void> set_directory_presence(const std::filesystem::path& path, bool present);

// Fewest "/" first, journal order kept between equals: parents before children.
std::vector<DirectoryChange> directories_by_depth(const std::vector<DirectoryChange>& directories);

enum class RemovalMode { Commit, Rollback };
Result<void> check_removed_directories(const Journal& journal, const TransactionOwners& owners,
                                       RemovalMode mode);

Result<void> retire_transaction_folder(const std::filesystem::path& transaction);

// The write slot of a destination: its folder part, "/", ".branch-write-" and a fresh UUID.
std::string new_write_slot(const std::string& destination_relative);

}  // namespace sorvel::persistence
