/*
 * Applies a group of file and directory changes as one unit that recovery can either finish or
 * undo. A commit first gathers backups, new contents and a journal in a preparation folder, then
 * renames that folder to the transaction path; only after this are destinations touched. The
 * "committed" marker decides what recovery does: with it the folder is merely retired, without it
 * the earlier state is put back. The specialised recovery functions first check that the journal
 * names only destinations their caller allows, then hand over to the general one.
 */
#include "src/persistence/transactions/journalled_transaction.hpp"

#include <unistd.h>

#include <cerrno>
#include <set>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/transactions/transaction_files.hpp"

// Returns the error of a step that yields a Result, else goes on.
#define STORAGE_TRY(expr)                                \
  do {                                                   \
    auto storage_try_result = (expr);                    \
    if (!storage_try_result) {                           \
      return std::move(storage_try_result).take_error(); \
    }                                                    \
  } while (false)

namespace sorvel::persistence {
namespace {

// An entry's write slot and what it holds (nothing where no file is there).
struct WriteSlot {
  fs::path path;
  std::optional<std::string> content;
};

// The entry must have a write slot, since temp is dereferenced unchecked: preparation gives one to
// each entry, and the rollback skips entries without one.
Result<WriteSlot> read_write_slot(OwnerPathResolver& resolve, const Entry& entry) {
  auto slot = resolve(entry.owner, *entry.temp);
  if (!slot) return std::move(slot).take_error();
  auto content = read_regular_file_if_present(*slot);
  if (!content) return std::move(content).take_error();
  return WriteSlot{std::move(*slot), std::move(*content)};
}

// Stage 2: everything needed to undo the transaction, written into the preparation folder.
Result<Journal> prepare_file_transaction(const fs::path& prepare, const fs::path& transaction,
                                         const TransactionOwners& owners,
                                         const std::vector<FileChange>& files,
                                         const std::vector<DirectoryChange>& directories) {
  OwnerPathResolver resolve(owners);
  // One set holds the resolved paths of files, directories and write slots alike, so two changes
  // that reach the same place through different owners or spellings still collide.
  std::set<fs::path> claimed;
  Journal journal;
  journal.version = kJournalVersion;

  // Blobs are named by the hash of their bytes, so equal contents are stored once: two files
  // changed to the same text share one blob. The folder is new to this transaction, so a blob
  // already there came from an earlier call of this lambda.
  auto store_blob = [&](const std::string& bytes) -> Result<std::string> {
    std::string hash = content_hash_hex(bytes);
    auto existing = link_metadata(prepare / hash);
    if (!existing) return std::move(existing).take_error();
    if (!existing->has_value()) {
      if (auto written = write_new_file_synced(prepare / hash, bytes); !written)
        return std::move(written).take_error();
      storage_step("prepare:blob");
    }
    return hash;
  };

  for (const FileChange& change : files) {
    auto destination = resolve(change.owner, change.path);
    if (!destination) return std::move(destination).take_error();
    // A destination inside the transaction folder could overwrite the journal or the blobs that an
    // undo depends on.
    if (path_within(*destination, transaction) || !claimed.insert(*destination).second) {
      return make_error("Duplicate or recursive transaction destination");
    }
    auto current = read_regular_file_if_present(*destination);
    if (!current) return std::move(current).take_error();
    std::optional<std::string> current_hash;
    if (current->has_value()) current_hash = content_hash_hex(**current);
    // Absence counts as a state of its own: an unset hash on both sides means that no file was
    // expected and none is there. If the caller expected no file but one exists, the commit stops.
    if (current_hash != change.before) return make_error("Canon changed since review; compare again");

    // Both hashes start unset, which stands for "no file". An entry with only an after hash
    // creates a file, one with only a before hash removes it.
    Entry entry{change.owner, change.path, std::nullopt, std::nullopt, new_write_slot(change.path)};
    if (current->has_value()) {
      auto hash = store_blob(**current);
      if (!hash) return std::move(hash).take_error();
      entry.before = *hash;
    }
    if (change.after) {
      auto hash = store_blob(*change.after);
      if (!hash) return std::move(hash).take_error();
      entry.after = *hash;
    }
    journal.entries.push_back(std::move(entry));
  }

  for (const DirectoryChange& change : directories) {
    auto folder = resolve(change.owner, change.path);
    if (!folder) return std::move(folder).take_error();
    // A change whose expected and wanted states are equal would do nothing and is refused.
    // Containment is tested both ways: a folder above the transaction may not be listed either, as
    // removing it would take the journal along.
    if (change.expected == change.present || path_within(*folder, transaction) ||
        path_within(transaction, *folder) || !claimed.insert(*folder).second) {
      return make_error("Directory changed since review or has an invalid destination");
    }
    auto state = regular_directory_state(*folder);
    if (!state) return std::move(state).take_error();
    if (*state != change.expected)
      return make_error("Directory changed since review or has an invalid destination");
    journal.directories.push_back(change);
  }

  // Slots are claimed only after all destinations, so a slot cannot coincide with a destination
  // listed later. A slot that already holds a file is refused, which lets the rollback treat what
  // it finds there as this transaction's own or as a foreign edit.
  for (const Entry& entry : journal.entries) {
    auto slot = read_write_slot(resolve, entry);
    if (!slot) return std::move(slot).take_error();
    if (slot->content.has_value() || !claimed.insert(slot->path).second) {
      return make_error("Transaction write slot already exists");
    }
  }

  STORAGE_TRY(check_removed_directories(journal, owners, RemovalMode::Commit));
  // The journal goes down after the blobs it names have been written, and still inside the
  // preparation folder; up to here no destination has changed.
  STORAGE_TRY(write_new_file_synced(prepare / "journal.json", write_journal(journal)));
  storage_step("prepare:journal");
  return journal;
}

// Stages 3 to 5, after publication. The published journal is read back and checked, so every
// blob it names is known to be there and sound before any destination is touched; each entry is
// then applied in turn from its blob, and the "committed" marker goes down last.
Result<void> apply_published(const fs::path& transaction, const TransactionOwners& owners) {
  auto loaded = load_transaction_journal(transaction, owners);
  if (!loaded) return std::move(loaded).take_error();
  const Journal& journal = *loaded;
  // A full pass over files and directories comes before the first change. If the third of three
  // files was edited since the preparation, the commit stops here with the first two still
  // untouched.
  for (const Entry& entry : journal.entries) {
    auto destination = resolve_transaction_path(owners, entry.owner, entry.path);
    if (!destination) return std::move(destination).take_error();
    auto hash = hash_file_if_present(*destination);
    if (!hash) return std::move(hash).take_error();
    if (*hash != entry.before) return make_error("Canon changed while preparing acceptance");
  }
  for (const DirectoryChange& change : journal.directories) {
    auto folder = resolve_transaction_path(owners, change.owner, change.path);
    if (!folder) return std::move(folder).take_error();
    auto state = regular_directory_state(*folder);
    if (!state) return std::move(state).take_error();
    if (*state != change.expected) return make_error("Directory changed while preparing acceptance");
  }
  STORAGE_TRY(check_removed_directories(journal, owners, RemovalMode::Commit));

  // Walked forwards to create and backwards to remove: "a" is made before "a/b", and "a/b" is
  // removed before "a". Creation comes before the files, which may lie in the new folders.
  const std::vector<DirectoryChange> by_depth = directories_by_depth(journal.directories);
  for (const DirectoryChange& change : by_depth) {
    if (!change.present) continue;
    auto folder = resolve_transaction_path(owners, change.owner, change.path);
    if (!folder) return std::move(folder).take_error();
    STORAGE_TRY(set_directory_presence(*folder, true));
  }
  for (const Entry& entry : journal.entries) {
    auto destination = resolve_transaction_path(owners, entry.owner, entry.path);
    if (!destination) return std::move(destination).take_error();
    auto hash = hash_file_if_present(*destination);
    if (!hash) return std::move(hash).take_error();
    // Compared again right before each write, because an edit can arrive while earlier entries are
    // being applied. By now some destinations may have changed, so this failure needs the
    // rollback.
    if (*hash != entry.before) return make_error("Canon changed during acceptance");
    STORAGE_TRY(apply_journal_entry(transaction, owners, entry, entry.after, *destination));
  }
  // Removal waits until the files are done, so that files the transaction deletes are already gone
  // from these folders.
  for (auto it = by_depth.rbegin(); it != by_depth.rend(); ++it) {
    if (it->present) continue;
    auto folder = resolve_transaction_path(owners, it->owner, it->path);
    if (!folder) return std::move(folder).take_error();
    STORAGE_TRY(set_directory_presence(*folder, false));
  }

  // The marker is written in full under another name and then renamed, so "committed" never
  // appears half written. A crash between the two steps leaves only "committing", which recovery
  // does not take for a commit, and the transaction is rolled back.
  STORAGE_TRY(write_new_file_synced(transaction / "committing", "1"));
  storage_step("commit:committing");
  const fs::path committing = transaction / "committing";
  const fs::path committed = transaction / "committed";
  if (::rename(committing.c_str(), committed.c_str()) != 0) return make_error(os_error_text(errno));
  storage_step("commit:committed");
  return {};
}

// An empty part is a prefix of any content that is present; with no content the answer is false.
bool is_prefix_of(const std::string& part, const std::optional<std::string>& whole) {
  return whole && whole->starts_with(part);
}

// Runs in two halves: checks of folders, write slots and destinations that change nothing, then
// the changes. A foreign edit found by the checks therefore stops the rollback with the journal
// and backups in place. The second half can be repeated after an interruption, since slots already
// gone and files already restored are skipped.
Result<void> roll_back(const fs::path& transaction, const TransactionOwners& owners, const Journal& journal) {
  OwnerPathResolver resolve(owners);
  for (const DirectoryChange& change : journal.directories) {
    auto folder = resolve_transaction_path(owners, change.owner, change.path);
    if (!folder) return std::move(folder).take_error();
    // Only the error matters here: whether the folder is present or absent is accepted, as a crash
    // may have come before or after its change.
    STORAGE_TRY(regular_directory_state(*folder));
  }
  STORAGE_TRY(check_removed_directories(journal, owners, RemovalMode::Rollback));
  for (const Entry& entry : journal.entries) {
    if (!entry.temp) continue;
    auto slot = read_write_slot(resolve, entry);
    if (!slot) return std::move(slot).take_error();
    if (!slot->content) continue;
    auto before = load_transaction_backup(transaction, entry.before);
    if (!before) return std::move(before).take_error();
    auto after = load_transaction_backup(transaction, entry.after);
    if (!after) return std::move(after).take_error();
    // A write cut short leaves the beginning of the intended bytes. For "Hello" as the new
    // content, a slot with "Hel" or nothing in it is taken as this transaction's, while "Help" is
    // kept as someone else's unless the old content begins with it.
    if (!is_prefix_of(*slot->content, *before) && !is_prefix_of(*slot->content, *after)) {
      return make_error("Write slot contains an independent edit; backups retained");
    }
  }
  for (const Entry& entry : journal.entries) {
    auto destination = resolve_transaction_path(owners, entry.owner, entry.path);
    if (!destination) return std::move(destination).take_error();
    auto hash = hash_file_if_present(*destination);
    if (!hash) return std::move(hash).take_error();
    // A file that exists must match one side of the entry; a missing one is accepted only if the
    // entry creates or deletes the file. For an entry with both hashes set, a missing file or a
    // third content stops the recovery.
    const bool known =
        hash->has_value() ? (*hash == entry.before || *hash == entry.after) : (!entry.before || !entry.after);
    if (!known) return make_error("Recovery found an independent edit; backups retained");
  }

  for (const Entry& entry : journal.entries) {
    if (!entry.temp) continue;
    auto slot = read_write_slot(resolve, entry);
    if (!slot) return std::move(slot).take_error();
    if (!slot->content) continue;
    if (::unlink(slot->path.c_str()) != 0) return make_error(os_error_text(errno));
    storage_step("rollback:slot-removed");
    auto parent = parent_of(slot->path);
    if (!parent) return make_error("Missing write parent");
    // Flushing the folder makes the removal of the slot durable before the next step.
    STORAGE_TRY(sync_folder(*parent));
  }
  const std::vector<DirectoryChange> by_depth = directories_by_depth(journal.directories);
  for (const DirectoryChange& change : by_depth) {
    // The expected state is the one before the transaction, so this brings back removed folders,
    // parents first, before files are restored into them.
    if (!change.expected) continue;
    auto folder = resolve_transaction_path(owners, change.owner, change.path);
    if (!folder) return std::move(folder).take_error();
    STORAGE_TRY(set_directory_presence(*folder, true));
  }
  for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
    auto destination = resolve_transaction_path(owners, it->owner, it->path);
    if (!destination) return std::move(destination).take_error();
    auto hash = hash_file_if_present(*destination);
    if (!hash) return std::move(hash).take_error();
    // Skipping files already in their old state covers entries the commit never reached and those
    // restored by an earlier, interrupted rollback.
    if (*hash == it->before) continue;
    STORAGE_TRY(apply_journal_entry(transaction, owners, *it, it->before, *destination));
  }
  for (auto it = by_depth.rbegin(); it != by_depth.rend(); ++it) {
    // Folders the transaction created go last and deepest first, once the files it put there have
    // been undone.
    if (it->expected) continue;
    auto folder = resolve_transaction_path(owners, it->owner, it->path);
    if (!folder) return std::move(folder).take_error();
    STORAGE_TRY(set_directory_presence(*folder, false));
  }
  // Retired only after everything is restored: until then the journal and backups stay, so that a
  // failed rollback can be run again.
  return retire_transaction_folder(transaction);
}

// Reads the journal of a pending transaction for a store gate: none when nothing is pending.
Result<std::optional<Journal>> journal_for_gate(const fs::path& transaction,
                                                const TransactionOwners& owners) {
  auto info = link_metadata(transaction);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<Journal>();
  auto journal = load_transaction_journal(transaction, owners);
  if (!journal) return std::move(journal).take_error();
  return std::optional<Journal>(std::move(*journal));
}

// The slash test keeps out siblings that share a beginning: for the folder "book", "book/a"
// passes, while "book2/a" fails because its fifth character is '2'. The length test comes first so
// that this character exists.
bool is_folder_or_below(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

}  // namespace

Result<void> commit_file_transaction(const fs::path& transaction, const TransactionOwners& owners,
                                     const std::vector<FileChange>& files,
                                     const std::vector<DirectoryChange>& directories) {
  auto existing = link_metadata(transaction);
  if (!existing) return std::move(existing).take_error();
  // A pending transaction is never overwritten, since its folder may hold the only backups of a
  // half-applied change.
  if (existing->has_value()) return make_error("Recover the pending transaction first");
  if (files.empty() && directories.empty()) return make_error("No selected changes");
  auto parent = parent_of(transaction);
  if (!parent) return make_error("Missing journal parent");
  auto canonical = canonical_path(*parent);
  if (!canonical) return std::move(canonical).take_error();
  // Preparation compares destinations with the transaction path, and a parent reached through a
  // link would give the same folder a second name.
  if (*canonical != *parent) return make_error("Journal parent must be canonical");

  // A sibling of the transaction folder, so the rename that publishes it stays within one parent.
  // If a crash leaves it behind, recovery does not see it as pending, because it looks only at the
  // transaction path.
  const fs::path prepare = *parent / (std::string(kPreparePrefix) + new_uuid_v4());
  if (::mkdir(prepare.c_str(), 0777) != 0) return make_error(os_error_text(errno));
  storage_step("prepare:created");

  auto prepared = prepare_file_transaction(prepare, transaction, owners, files, directories);
  if (prepared && ::rename(prepare.c_str(), transaction.c_str()) != 0) {
    prepared = make_error(os_error_text(errno));
  }
  // Nothing has been published, so dropping the preparation folder is the whole cleanup. A failure
  // to delete it is ignored in favour of the error that caused it.
  if (!prepared) {
    std::error_code ignored;
    fs::remove_all(prepare, ignored);
    return std::move(prepared).take_error();
  }
  storage_step("transaction:published");

  // The rename must be durable before any destination changes; otherwise a power loss could leave
  // changed files without the journal that undoes them. If this flush fails, nothing is applied
  // and recovery runs at once.
  Result<void> applied = sync_folder(*parent);
  if (applied) applied = apply_published(transaction, owners);
  // The caller gets an error even when recovery succeeds, because the changes were not made. The
  // text tells the two outcomes apart: earlier state restored, or transaction still pending.
  if (!applied) {
    std::string message = applied.error();
    auto recovered = recover_file_transaction(transaction, owners);
    if (recovered) return make_error(message + "; transaction recovery completed");
    return make_error(message + "; recovery required: " + recovered.error());
  }
  // Committed: the marker's rename is the commit point. The flush of the folder only makes it
  // durable sooner; its failure never sends a committed transaction into recovery, and the
  // retirement below (or a later recovery) finishes it either way.
  (void)sync_folder(transaction);
  return retire_transaction_folder(transaction);
}

Result<void> recover_file_transaction(const fs::path& transaction, const TransactionOwners& owners) {
  auto existing = link_metadata(transaction);
  if (!existing) return std::move(existing).take_error();
  // Nothing pending counts as success, so a caller may run this before each operation without
  // checking first.
  if (!existing->has_value()) return {};
  // Loaded before the marker is looked at, so an unreadable journal fails the recovery even if the
  // transaction had been committed.
  auto journal = load_transaction_journal(transaction, owners);
  if (!journal) return std::move(journal).take_error();
  auto marker = read_regular_file_if_present(transaction / "committed");
  if (!marker) return std::move(marker).take_error();
  if (marker->has_value()) {
    // Any other content stops the recovery in both directions: the folder is neither retired nor
    // rolled back.
    if (**marker != "1") return make_error("Invalid transaction commit marker");
    return retire_transaction_folder(transaction);
  }
  return roll_back(transaction, owners, *journal);
}

Result<void> recover_file_transaction_companion(const fs::path& transaction, const TransactionOwners& owners,
                                                const std::string& owner, const std::string& folder) {
  auto info = link_metadata(transaction);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return {};
  // Called for its check alone: the folder itself must resolve under its owner before the journal
  // is compared with it.
  STORAGE_TRY(resolve_transaction_path(owners, owner, folder));
  auto journal = load_transaction_journal(transaction, owners);
  if (!journal) return std::move(journal).take_error();
  auto inside = [&](const std::string& key, const std::string& path) {
    return key == owner && is_folder_or_below(path, folder);
  };
  for (const Entry& entry : journal->entries) {
    // The write slot is tested as well as the destination, because a rollback deletes what it
    // finds there. One entry outside the folder refuses the whole journal before anything is
    // changed.
    if (!inside(entry.owner, entry.path) || (entry.temp && !inside(entry.owner, *entry.temp))) {
      return make_error(
          "The recovery journal contains a different project. No files were changed; retain the journal for "
          "inspection.");
    }
  }
  for (const DirectoryChange& change : journal->directories) {
    if (!inside(change.owner, change.path)) {
      return make_error(
          "The recovery journal contains a different project. No files were changed; retain the journal for "
          "inspection.");
    }
  }
  return recover_file_transaction(transaction, owners);
}

namespace {
constexpr const char* kUnrelated =
    "The recovery journal contains an unrelated destination; backups retained.";
}

Result<void> recover_promotion_restore_transaction(
    const fs::path& transaction, const TransactionOwners& owners, const std::string& restore_folder,
    const std::function<bool(const std::string&, const std::string&, const std::string&, bool)>&
        is_destination) {
  auto journal = journal_for_gate(transaction, owners);
  if (!journal) return std::move(journal).take_error();
  if (!journal->has_value()) return {};
  for (const Entry& entry : (*journal)->entries) {
    // The last argument tells the callback what it is judging: false for a file, true for a
    // directory.
    if (!is_destination(restore_folder, entry.owner, entry.path, false)) return make_error(kUnrelated);
  }
  for (const DirectoryChange& change : (*journal)->directories) {
    if (!is_destination(restore_folder, change.owner, change.path, true)) return make_error(kUnrelated);
  }
  return recover_file_transaction(transaction, owners);
}

Result<void> recover_file_transaction_suggestions(const fs::path& transaction,
                                                  const TransactionOwners& owners,
                                                  const std::string& allowed_path) {
  auto journal = journal_for_gate(transaction, owners);
  if (!journal) return std::move(journal).take_error();
  if (!journal->has_value()) return {};
  // A suggestion transaction changes files only, so a single directory change marks the journal as
  // foreign.
  if (!(*journal)->directories.empty()) return make_error(kUnrelated);
  for (const Entry& entry : (*journal)->entries) {
    // Whole paths are compared, so nothing below these three names passes, and the owner must be
    // "project" as well.
    const bool allowed =
        entry.path == allowed_path || entry.path == "manifest.json" || entry.path == "suggestions.json";
    if (entry.owner != "project" || !allowed) return make_error(kUnrelated);
  }
  return recover_file_transaction(transaction, owners);
}

Result<void> recover_series_transfer_journal(const fs::path& transaction, const TransactionOwners& owners,
                                             const std::string& destination_folder,
                                             const std::string& destination_prefix,
                                             const std::string& registry_path, bool source_world_allowed) {
  auto journal = journal_for_gate(transaction, owners);
  if (!journal) return std::move(journal).take_error();
  if (!journal->has_value()) return {};
  auto in_destination = [&](const std::string& path) {
    // The prefix is compared as plain text, so its trailing slash matters: with "books/a/" the
    // path "books/a/x" passes and "books/ab" does not.
    return path == destination_folder || path.starts_with(destination_prefix);
  };
  for (const Entry& entry : (*journal)->entries) {
    // Starts as refused, so an entry with an owner other than these three stops the recovery.
    bool allowed = false;
    if (entry.owner == "source")
      allowed = source_world_allowed && entry.path == "world.json";
    else if (entry.owner == "registry")
      allowed = entry.path == registry_path;
    else if (entry.owner == "destination")
      allowed = in_destination(entry.path);
    if (!allowed) return make_error(kUnrelated);
  }
  for (const DirectoryChange& change : (*journal)->directories) {
    // Directories may change only on the destination side; the source and the registry are limited
    // to the single files allowed above.
    if (change.owner != "destination" || !in_destination(change.path)) return make_error(kUnrelated);
  }
  return recover_file_transaction(transaction, owners);
}

}  // namespace sorvel::persistence

#undef STORAGE_TRY
