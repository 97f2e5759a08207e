// The backup folder's record of the dated backups this store made. Pruning deletes only what it
// names (or what an earlier version marked as its own): a folder of the author's that looks like
// a backup, manifest and all, is never the store's to delete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::persistence {

// Lies in the backup folder itself, so the record moves with the folder it speaks of.
inline constexpr std::string_view kBackupLedgerFile = ".sorvel-backups.json";

struct BackupLedger {
  std::uint64_t version = 1;
  std::vector<std::string> backups;  // dated folder names, as made
};
SORVEL_JSON_RECORD(BackupLedger);

// The folder names recorded in the backup folder; none when there is no ledger or it cannot be
// read (then nothing is the store's to prune).
std::set<std::string> recorded_backups(const std::filesystem::path& target);

// Records `made` beside the names already there whose folders still exist, and drops `gone`.
Result<void> update_backup_ledger(const std::filesystem::path& target, const std::set<std::string>& made,
                                  const std::set<std::string>& gone);

// What versions before the ledger wrote into each backup they made.
struct EarlierBackupMarker {
  std::string book;      // the book's name
  std::string taken_at;  // the instant of the folder's name, as a listing gives it
};
SORVEL_JSON_RECORD(EarlierBackupMarker);
inline constexpr std::string_view kEarlierBackupMarkerFile = ".sorvel-backup.json";

// Versions before the ledger put ".sorvel-backup.json" ({"book", "takenAt"}) into each backup;
// one counts when it names this very folder (its book's slug and its instant), so a copy of an
// old backup under another name is not taken for the store's.
bool holds_earlier_store_marker(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
