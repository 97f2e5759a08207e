/*
 * Checks a journalled transaction on disk and carries out its single steps. The journal is loaded
 * first, with its paths and backups verified; an entry is then applied by fetching a backup by its
 * hash and moving it into place through a write slot, while folders are made or removed one level
 * at a time. The check on folders to be removed changes nothing, so it has to run before their
 * removal. Retiring the transaction folder comes last, since that deletes the backups every
 * earlier step reads.
 */
#include "src/persistence/transactions/transaction_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "src/domain/world/operations/path_orderings.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {
namespace {

// Flushes the folder that holds `path`, so the change of its entry survives a power cut.
Result<void> sync_parent(const fs::path& path) {
  auto parent = parent_of(path);
  if (!parent) return {};
  return sync_folder(*parent);
}

}  // namespace

// Three outcomes: true for a folder, false for nothing there, an error for anything else. A link
// to a folder is an error too, as the entry itself is examined and not its target.
Result<bool> regular_directory_state(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return false;
  if (S_ISDIR((*info)->st_mode)) return true;
  return make_error("Expected a regular directory");
}

Result<std::optional<std::string>> read_regular_file_if_present(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<std::string>();
  if (S_ISDIR((*info)->st_mode) || S_ISLNK((*info)->st_mode)) {
    return make_error("Expected a regular file: " + path_display_text(path));
  }
  // A transaction may hold any file of a book, its assets included, at any size: a blob that
  // could not be read back would leave its transaction unrecoverable.
  return read_whole_file_if_present(path, FileKind::Asset, Links::Refuse);
}

// An absent file gives no hash, which differs from the hash of an empty file; this matches
// `before` and `after`, where none means that no file exists.
Result<std::optional<std::string>> hash_file_if_present(const fs::path& path) {
  auto content = read_regular_file_if_present(path);
  if (!content) return std::move(content).take_error();
  if (!content->has_value()) return std::optional<std::string>();
  return std::optional<std::string>(content_hash_hex(**content));
}

Result<void> write_new_file_synced(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  storage_step("new-file:created");
  Result<void> outcome = write_all(fd, bytes);
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  // A failed close counts as a failed write, but an earlier error is kept because it names the
  // first cause.
  if (::close(fd) != 0 && outcome) outcome = make_error(os_error_text(errno));
  if (!outcome) return outcome;
  storage_step("new-file:synced");
  return sync_parent(path);
}

// No hash stands for "no file" and succeeds with no content, while a hash whose blob is absent is
// an error. Callers can therefore read an empty optional as "delete", never as a lost backup.
Result<std::optional<std::string>> load_transaction_backup(const fs::path& transaction,
                                                           const std::optional<std::string>& hash) {
  if (!hash) return std::optional<std::string>();
  // The hash becomes a file name below, so its form is checked before it is joined to the folder.
  if (!is_content_hash(*hash)) return make_error("Invalid transaction content hash");
  auto content = read_regular_file_if_present(transaction / *hash);
  if (!content) return std::move(content).take_error();
  if (!content->has_value()) return make_error("Transaction backup is missing");
  if (content_hash_hex(**content) != *hash) return make_error("Transaction backup is corrupt");
  return content;
}

Result<Journal> load_transaction_journal(const fs::path& transaction, const TransactionOwners& owners) {
  auto info = link_metadata(transaction);
  if (!info) return std::move(info).take_error();
  if (!info->has_value() || !S_ISDIR((*info)->st_mode)) return make_error("Invalid journal directory");
  auto text = read_regular_file_if_present(transaction / "journal.json");
  if (!text) return std::move(text).take_error();
  if (!text->has_value()) return make_error("Transaction journal is missing");
  auto parsed = read_journal(**text);
  if (!parsed) return parsed;
  Journal& journal = *parsed;
  // Version 1 may not list directories, version 3 must give every entry a write slot (checked per
  // entry below), and version 2 may do either. A journal that changes nothing is refused in all
  // three.
  if (journal.version < 1 || journal.version > 3 ||
      (journal.entries.empty() && journal.directories.empty()) ||
      (journal.version == 1 && !journal.directories.empty())) {
    return make_error("Unsupported transaction journal");
  }

  // One set covers destinations, write slots and folders, so no path can play two roles. An entry
  // for "a" and a directory change for "a" under the same owner collide here.
  std::set<fs::path> claimed;
  for (const Entry& entry : journal.entries) {
    auto destination = resolve_transaction_path(owners, entry.owner, entry.path);
    if (!destination) return std::move(destination).take_error();
    if (path_within(*destination, transaction) || !claimed.insert(*destination).second) {
      return make_error("Duplicate or recursive transaction destination");
    }
    if (auto b = load_transaction_backup(transaction, entry.before); !b) return std::move(b).take_error();
    if (auto a = load_transaction_backup(transaction, entry.after); !a) return std::move(a).take_error();
    if (journal.version == 3 && !entry.temp) return make_error("Transaction write slot is missing");
  }
  // Slots need a second pass: all destinations must already be claimed, or a slot equal to a later
  // entry's destination would not be seen as a duplicate at its own check.
  for (const Entry& entry : journal.entries) {
    if (!entry.temp) continue;
    auto slot = resolve_transaction_path(owners, entry.owner, *entry.temp);
    if (!slot) return std::move(slot).take_error();
    auto destination = resolve_transaction_path(owners, entry.owner, entry.path);
    if (!destination) return std::move(destination).take_error();
    const std::string name = slot->filename();
    if (name.empty()) return make_error("Invalid write slot");
    const bool named_as_slot = name.size() >= kWriteSlotPrefix.size() && name.starts_with(kWriteSlotPrefix) &&
                               is_uuid(std::string_view(name).substr(kWriteSlotPrefix.size()));
    // The slot must share the destination's folder, so the final rename stays within one folder,
    // and must carry the prefix plus a UUID, so a journal cannot pass off an ordinary file as a
    // slot.
    if (slot->parent_path() != destination->parent_path() || !named_as_slot ||
        path_within(*slot, transaction) || !claimed.insert(*slot).second) {
      return make_error("Invalid transaction write slot");
    }
  }
  for (const DirectoryChange& change : journal.directories) {
    auto folder = resolve_transaction_path(owners, change.owner, change.path);
    if (!folder) return std::move(folder).take_error();
    // A change must flip the state, so equal `expected` and `present` are refused. The folder may
    // neither lie inside the transaction folder nor contain it, since removing it would then
    // involve the journal itself.
    if (change.expected == change.present || path_within(*folder, transaction) ||
        path_within(transaction, *folder) || !claimed.insert(*folder).second) {
      return make_error("Invalid or duplicate directory destination");
    }
  }
  return parsed;
}

Result<void> apply_journal_entry(const fs::path& transaction, const TransactionOwners& owners,
                                 const Entry& entry, const std::optional<std::string>& target_hash,
                                 const fs::path& destination) {
  auto content = load_transaction_backup(transaction, target_hash);
  if (!content) return std::move(content).take_error();
  fs::path slot;
  if (entry.temp) {
    auto resolved = resolve_transaction_path(owners, entry.owner, *entry.temp);
    if (!resolved) return std::move(resolved).take_error();
    slot = *resolved;
  } else {
    // Entries without a recorded slot, possible in versions 1 and 2, get a fresh name beside the
    // destination.
    auto parent = parent_of(destination);
    if (!parent) return make_error("Missing parent");
    slot = *parent / (std::string(kWriteSlotPrefix) + new_uuid_v4());
  }
  return replace_file_through_slot(destination, *content, slot);
}

// Replaces the destination in one rename, or deletes it when there is no content. Up to the rename
// the old file stays untouched; afterwards the name leads to the complete new one. The parent
// folder must already exist, so folders have to be created before the files in them.
Result<void> replace_file_through_slot(const fs::path& destination, const std::optional<std::string>& content,
                                       const fs::path& slot) {
  auto parent = parent_of(destination);
  if (!parent) return make_error("Missing parent");
  auto state = followed_metadata(parent->empty() ? fs::path(".") : *parent);
  if (!state || !state->has_value() || !S_ISDIR((*state)->st_mode)) {
    return make_error("Transaction destination directory is missing");
  }
  if (!content) {
    auto present = read_regular_file_if_present(destination);
    if (!present) return std::move(present).take_error();
    // Deleting what is already gone succeeds, so a deletion can be repeated after an interruption.
    if (!present->has_value()) return {};
    if (::unlink(destination.c_str()) != 0) return make_error(os_error_text(errno));
    storage_step("slot:deleted");
    return sync_folder(*parent);
  }

  // O_EXCL refuses a slot name that is taken. That return comes before the cleanup further down,
  // so the file already there is not removed.
  int fd = ::open(slot.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  storage_step("slot:created");
  // Written in two halves so that crash tests can stop between them.
  const std::string_view bytes = *content;
  // For 5 bytes the halves are 2 and 3; for 1 byte they are 0 and 1.
  Result<void> outcome = write_all(fd, bytes.substr(0, bytes.size() / 2));
  if (outcome) storage_step("slot:half-written");
  if (outcome) outcome = write_all(fd, bytes.substr(bytes.size() / 2));
  // Must come before the rename, while the destination's name still leads to the old file.
  if (outcome) keep_mode_and_owner_of(fd, destination);
  // The content is flushed before the rename; in the other order a power cut could leave the
  // destination's name on a file whose bytes never reached the disk.
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  if (outcome) storage_step("slot:synced");
  if (outcome && ::rename(slot.c_str(), destination.c_str()) != 0) outcome = make_error(os_error_text(errno));
  ::close(fd);
  if (!outcome) {
    ::unlink(slot.c_str());
    return outcome;
  }
  storage_step("slot:renamed");
  return sync_folder(*parent);
}

// Does nothing when the state already matches, so it can be repeated. mkdir makes one level and
// rmdir takes only an empty folder: parents must be created before children and removed after
// them.
Result<void> set_directory_presence(const fs::path& path, bool present) {
  auto state = regular_directory_state(path);
  if (!state) return std::move(state).take_error();
  if (*state == present) return {};
  if (present) {
    if (::mkdir(path.c_str(), 0777) != 0) return make_error(os_error_text(errno));
  } else {
    if (::rmdir(path.c_str()) != 0) return make_error(os_error_text(errno));
  }
  storage_step(present ? "folder:created" : "folder:removed");
  auto parent = parent_of(path);
  if (!parent) return make_error("Missing directory parent");
  return sync_folder(*parent);
}

std::vector<DirectoryChange> directories_by_depth(const std::vector<DirectoryChange>& directories) {
  std::vector<DirectoryChange> ordered = directories;
  std::stable_sort(ordered.begin(), ordered.end(), domain::compare_paths_shallow_first);
  return ordered;
}

namespace {

// Passes only if everything below the folder is listed in `files` or `folders`, descending into
// listed folders. A missing folder passes, and so does a listed file that is absent; a link is
// refused even when its path is listed.
Result<void> check_directory_holds_only(const fs::path& folder, const std::set<fs::path>& files,
                                        const std::set<fs::path>& folders) {
  auto state = regular_directory_state(folder);
  if (!state) return std::move(state).take_error();
  if (!*state) return {};
  auto entries = list_folder(folder);
  if (!entries) return std::move(entries).take_error();
  for (const FolderEntry& entry : *entries) {
    const fs::path child = folder / entry.name;
    const bool link = entry.type == EntryType::Link;
    const bool is_folder = entry.type == EntryType::Folder;
    if (!link && !is_folder && files.count(child)) continue;
    if (!link && is_folder && folders.count(child)) {
      if (auto inner = check_directory_holds_only(child, files, folders); !inner) return inner;
      continue;
    }
    return make_error("Directory contains an independent entry; backups retained");
  }
  return {};
}

}  // namespace

// Finds what the chosen direction will delete and refuses if a folder to be removed holds anything
// more. On commit that is whatever ends absent, on rollback whatever began absent. If "d" is to go
// and "d/a" has no `after`, a commit passes with "d/a" alone in it but fails once an unlisted
// "d/b" appears.
Result<void> check_removed_directories(const Journal& journal, const TransactionOwners& owners,
                                       RemovalMode mode) {
  OwnerPathResolver resolve(owners);
  std::set<fs::path> files;
  std::set<fs::path> folders;
  for (const Entry& entry : journal.entries) {
    const bool accounted = mode == RemovalMode::Commit ? !entry.after : !entry.before;
    if (accounted) {
      auto path = resolve(entry.owner, entry.path);
      if (!path) return std::move(path).take_error();
      files.insert(*path);
    }
    // A write cut short before its rename leaves its slot file behind, so a rollback must not take
    // that file for an independent entry.
    if (mode == RemovalMode::Rollback && entry.temp) {
      auto slot = resolve(entry.owner, *entry.temp);
      if (!slot) return std::move(slot).take_error();
      files.insert(*slot);
    }
  }
  for (const DirectoryChange& change : journal.directories) {
    const bool accounted = mode == RemovalMode::Commit ? !change.present : !change.expected;
    if (!accounted) continue;
    auto path = resolve(change.owner, change.path);
    if (!path) return std::move(path).take_error();
    folders.insert(*path);
  }
  for (const fs::path& folder : folders) {
    if (auto result = check_directory_holds_only(folder, files, folders); !result) return result;
  }
  return {};
}

Result<void> retire_transaction_folder(const fs::path& transaction) {
  auto parent = parent_of(transaction);
  if (!parent) return make_error("Missing journal parent");
  const fs::path retired = *parent / (std::string(kRetiredPrefix) + new_uuid_v4());
  // The rename takes the whole folder from its pending name in one step. Deleting it in place
  // could stop halfway and leave a journal whose backups are missing.
  if (::rename(transaction.c_str(), retired.c_str()) != 0) return make_error(os_error_text(errno));
  storage_step("transaction:retired");
  // The retirement must be durable before callers act on "nothing pending".
  (void)sync_folder(*parent);
  std::error_code ignored;
  // A failed deletion is not reported: the transaction has already left its pending name, and only
  // leftovers under the retired name remain.
  fs::remove_all(retired, ignored);
  return {};
}

// "notes/a.md" keeps "notes/" and "a.md" keeps nothing, so the slot lands in the destination's own
// folder, as load_transaction_journal demands.
std::string new_write_slot(const std::string& destination_relative) {
  const size_t slash = destination_relative.rfind('/');
  std::string slot = slash == std::string::npos ? std::string() : destination_relative.substr(0, slash + 1);
  slot += kWriteSlotPrefix;
  slot += new_uuid_v4();
  return slot;
}

}  // namespace sorvel::persistence
