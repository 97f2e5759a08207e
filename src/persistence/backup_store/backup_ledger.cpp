/*
 * Keeps the list of backup folder names as a JSON file that is replaced whole on each update, and
 * checks the older marker kept inside a single backup. Pruning asks both: a name missing from the
 * list can still qualify through its marker.
 */
#include "src/persistence/backup_store/backup_ledger.hpp"

#include "src/persistence/backup_store/backup_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/snapshots/backup_entries.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(BackupLedger, "BackupLedger", j::RecordOptions{},
                         j::field<&BackupLedger::version>("version"),
                         j::field<&BackupLedger::backups>("backups"));
// The quoted names are the keys on disk, so changing one changes which existing markers can be
// read.
SORVEL_JSON_RECORD_TABLE(EarlierBackupMarker, "EarlierBackupMarker", j::RecordOptions{},
                         j::field<&EarlierBackupMarker::book>("book"),
                         j::field<&EarlierBackupMarker::taken_at>("takenAt"));

std::set<std::string> recorded_backups(const fs::path& target) {
  auto text = read_file_if_present(target / std::string(kBackupLedgerFile), FileKind::Record);
  if (!text || !*text) return {};
  auto ledger = json::read_text<BackupLedger>(**text);
  if (!ledger) return {};
  return {ledger->backups.begin(), ledger->backups.end()};
}

Result<void> update_backup_ledger(const fs::path& target, const std::set<std::string>& made,
                                  const std::set<std::string>& gone) {
  // Held from the read to the write, so two updates cannot lose each other's names. run_backup
  // already holds the lock when it calls here, so it must allow being taken again.
  StorageGuard guard = storage_lock();
  std::set<std::string> names = recorded_backups(target);
  // Names whose folders went another way (deleted or moved by the author) are let go with them.
  std::erase_if(names, [&](const std::string& name) {
    if (gone.contains(name)) return true;
    auto there = link_metadata(target / name);
    // Only a lookup that succeeds and finds nothing drops the name; a failed lookup keeps it.
    return there && !there->has_value();
  });
  // Added after the sweep because run_backup records a name before its folder exists, and the
  // sweep would drop it.
  names.insert(made.begin(), made.end());
  BackupLedger ledger;
  ledger.backups.assign(names.begin(), names.end());
  return write_file_atomically(target / std::string(kBackupLedgerFile), json::write_pretty(ledger));
}

bool holds_earlier_store_marker(const fs::path& folder) {
  auto dated = parse_timestamped_name(last_component(folder));
  if (!dated) return false;
  auto text = read_file_if_present(folder / std::string(kEarlierBackupMarkerFile), FileKind::Manifest);
  if (!text || !*text) return false;
  auto marker = json::read_text<EarlierBackupMarker>(**text);
  // For a folder named "my-book-" plus a stamp, a marker with the book "My Book" matches, since
  // its slug is "my-book".
  return marker && marker->taken_at == dated->time && backup_slug(marker->book) == dated->name;
}

}  // namespace sorvel::persistence
