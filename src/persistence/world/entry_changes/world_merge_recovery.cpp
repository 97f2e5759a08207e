/*
 * Keeps one identical JSON marker in each distinct root folder of an entry change and uses it to
 * finish that change after an interruption. Writing checks all folders first and then links the
 * markers in; removal first proves that no marker present differs and then unlinks. Recovery
 * starts from the marker in the opened folder, reads the World and its owners again while the
 * thread-local slot holds that marker, compares the two, hands the journal to the file transaction
 * and removes the markers last. The journal's folder name is built from the marker's id, so a
 * marker alone leads to its journal.
 */
#include "src/persistence/world/entry_changes/world_merge_recovery.hpp"

#include <unistd.h>

#include <cerrno>
#include <set>

#include "json/text.hpp"
#include "src/domain/world/operations/entry_merge_owners.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/entry_changes/world_wiki_references.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// 1 MiB, checked against the size on disk and again against the bytes really read.
constexpr std::uint64_t kMarkerLimit = 1'048'576;
constexpr const char* kInvalidIdentity = "Invalid entry merge recovery identity.";
constexpr const char* kDisagree = "Entry merge recovery markers disagree; backups retained.";

// The marker whose recovery this thread is inspecting; its gates let exactly that marker pass.
thread_local std::optional<model::EntryMergeRecoveryRecord> recovering;

// Empties the slot however the inspection ends.
struct RecoveringScope {
  explicit RecoveringScope(const model::EntryMergeRecoveryRecord& marker) { begin_recovering(marker); }
  ~RecoveringScope() { end_recovering(); }
  // A copy's destructor would empty the slot while the first scope still needs it.
  RecoveringScope(const RecoveringScope&) = delete;
  RecoveringScope& operator=(const RecoveringScope&) = delete;
};

TransactionOwners owners_of(const model::EntryMergeRecoveryRecord& marker) {
  TransactionOwners owners;
  for (const auto& [key, folder] : marker.roots) owners[key] = fs::path(folder);
  return owners;
}

// Two owners may share a folder: a World in /a with two books in /b gives {/a, /b}. Without this
// the second marker for /b would meet the first one and fail.
std::set<fs::path> distinct_folders(const model::TextMap& roots) {
  std::set<fs::path> folders;
  for (const auto& [key, folder] : roots) folders.insert(fs::path(folder));
  return folders;
}

// Runs both on a marker read from disk and before a journal path is built, because the id becomes
// part of a folder name and must read as a UUID by then.
Result<void> validate(const model::EntryMergeRecoveryRecord& marker) {
  if (marker.version != 1 || !canonical_uuid(marker.id) || trim_text_space(marker.world_id).empty())
    return make_error(kInvalidIdentity);
  // The resolved path is dropped; what counts is that the marker's own World root resolves.
  auto world = resolve_transaction_path(owners_of(marker), std::string(kWorldOwner), "world.json");
  if (!world) return std::move(world).take_error();
  return {};
}

// The temporary lies beside the marker because a hard link cannot cross file systems, and its
// fresh UUID keeps two attempts from sharing one.
Result<void> write_marker_file(const fs::path& folder, const std::string& content) {
  return publish_new_file_by_link(folder / (".entry-merge-marker-" + new_uuid_v4()),
                                  folder / std::string(kEntryMergeMarkerName), content);
}

std::string marker_text(const model::EntryMergeRecoveryRecord& marker) { return json::write_compact(marker); }

}  // namespace

// Stores a copy and replaces whatever the slot held, so scopes do not nest: the first one to end
// empties the slot.
void begin_recovering(const model::EntryMergeRecoveryRecord& marker) { recovering = marker; }
void end_recovering() { recovering.reset(); }
bool is_recovering_any() { return recovering.has_value(); }
bool is_recovering_marker(const model::EntryMergeRecoveryRecord& marker) {
  return recovering && *recovering == marker;
}

// A marker that cannot be read also stops the edit, since its error is passed on instead of being
// taken for no marker.
Result<void> check_entry_merge_pending(const fs::path& folder) {
  auto marker = read_entry_merge_marker(folder);
  if (!marker) return std::move(marker).take_error();
  if (!*marker) return {};
  if (is_recovering_marker(**marker)) return {};
  return make_error(
      "Reopen an affected book or World to finish pending entry merge recovery before editing.");
}

// An empty optional means that nothing has the marker's name; a directory, an oversized file or
// bad content under that name is an error.
Result<std::optional<model::EntryMergeRecoveryRecord>> read_entry_merge_marker(const fs::path& folder) {
  const fs::path path = folder / std::string(kEntryMergeMarkerName);
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<model::EntryMergeRecoveryRecord>();
  if (!S_ISREG((*info)->st_mode) || static_cast<std::uint64_t>((*info)->st_size) > kMarkerLimit)
    return make_error("Invalid entry merge recovery marker.");
  // One byte above the limit is requested so that a file which grew after its size was taken shows
  // up: 1,048,576 bytes pass, 1,048,577 do not.
  auto bytes = read_file_limited(path, kMarkerLimit + 1);
  if (!bytes) return std::move(bytes).take_error();
  if (bytes->size() > kMarkerLimit) return make_error("Entry merge recovery marker is too large.");
  // Parsed first, then read: a wrong element is the reader's text alone, with no position.
  auto parsed = json::parse(*bytes);
  if (!parsed) return std::move(parsed).take_error();
  auto marker = json::take_value<model::EntryMergeRecoveryRecord>(std::move(*parsed));
  if (!marker) return std::move(marker).take_error();
  if (auto valid = validate(*marker); !valid) return std::move(valid).take_error();
  return std::optional<model::EntryMergeRecoveryRecord>(std::move(*marker));
}

Result<model::EntryMergeRecoveryRecord> write_entry_merge_markers(const WorldOwnerInspection& inspection) {
  auto guard = storage_lock();
  model::EntryMergeRecoveryRecord marker;
  marker.version = 1;
  marker.id = new_uuid_v4();
  for (const auto& [key, folder] : inspection.roots) marker.roots[key] = folder.string();
  marker.world_id = inspection.world_id;
  // An owner with several manuscripts keeps the book id of the last one. Recovery fills its own
  // map with the same loop, so both sides compare alike.
  for (const OwnerManuscript& m : inspection.owners) marker.book_ids[m.owner] = m.book_id;
  const auto folders = distinct_folders(marker.roots);
  // All folders are checked before the first marker is written, so a refusal here leaves no trace.
  for (const fs::path& folder : folders) {
    if (auto r = check_suggestion_recovery(folder); !r) return std::move(r).take_error();
    if (auto r = ensure_no_pending_recovery(folder); !r) return std::move(r).take_error();
  }
  // Only proves that the journal's place resolves; finding that out later would leave markers with
  // no transaction behind them.
  if (auto journal = entry_merge_transaction_folder(marker); !journal) return std::move(journal).take_error();
  const std::string content = marker_text(marker);
  for (const fs::path& folder : folders) {
    storage_step("entry-change-marker");
    if (auto written = write_marker_file(folder, content); !written) {
      // Takes back what this call linked and nothing else. If folder B of A, B and C already holds
      // another change's marker, A's new marker goes, B's stays and C has none. The caller gets
      // the error of the failed write.
      for (const fs::path& again : folders) {
        auto present = read_entry_merge_marker(again);
        if (present && *present && **present == marker)
          ::unlink((again / std::string(kEntryMergeMarkerName)).c_str());
      }
      return std::move(written).take_error();
    }
  }
  return marker;
}

// Works in two passes, so one disagreeing marker is found while all of them are still in place.
Result<void> remove_entry_merge_markers(const model::EntryMergeRecoveryRecord& marker) {
  auto guard = storage_lock();
  const auto folders = distinct_folders(marker.roots);
  for (const fs::path& folder : folders) {
    auto present = read_entry_merge_marker(folder);
    if (!present) return std::move(present).take_error();
    if (*present && !(**present == marker)) return make_error(kDisagree);
  }
  // A folder without a marker is passed over, which lets a second call go on where an interrupted
  // removal stopped.
  for (const fs::path& folder : folders) {
    auto present = read_entry_merge_marker(folder);
    if (!present) return std::move(present).take_error();
    if (!*present) continue;
    storage_step("entry-change-marker-removal");
    if (::unlink((folder / std::string(kEntryMergeMarkerName)).c_str()) != 0)
      return make_error(os_error_text(errno));
    (void)sync_folder(folder);
  }
  return {};
}

// Resolves under the World's root whichever folder the marker was read from, so all copies lead to
// the same journal.
Result<fs::path> entry_merge_transaction_folder(const model::EntryMergeRecoveryRecord& marker) {
  if (auto valid = validate(marker); !valid) return std::move(valid).take_error();
  return resolve_transaction_path(owners_of(marker), std::string(kWorldOwner),
                                  ".world-entry-merge-" + marker.id);
}

// Returns false when there is nothing to finish or when this thread is already inspecting the same
// marker. An error leaves the remaining markers in place, and the next opening tries again.
Result<bool> recover_entry_merge(const fs::path& folder) {
  // A first look without the lock, so that opening a folder with no marker costs neither the lock
  // nor the registry.
  auto first = read_entry_merge_marker(folder);
  if (!first) return std::move(first).take_error();
  if (!*first) return false;
  auto registry = series_registry_path();
  if (!registry) return std::move(registry).take_error();
  auto guard = storage_lock();
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  // Read again under the lock, because another thread may have finished the change since the first
  // look.
  auto read = read_entry_merge_marker(*canonical);
  if (!read) return std::move(read).take_error();
  if (!*read) return false;
  const model::EntryMergeRecoveryRecord marker = **read;
  // If the inspection below comes back here on this thread, the same marker answers false and the
  // outer call carries on; a different one is refused.
  if (is_recovering_any()) {
    if (is_recovering_marker(marker)) return false;
    return make_error("Another entry merge recovery is being inspected.");
  }
  // The World file is found through the marker's own root, then the owners are read afresh:
  // the marker's folders count only when they are exactly the folders found now.
  auto world_file = resolve_transaction_path(owners_of(marker), std::string(kWorldOwner), "world.json");
  if (!world_file) return std::move(world_file).take_error();
  // The lambda confines the slot to this one read: the gate closes again before the journal is
  // touched.
  auto inspection = [&] {
    RecoveringScope slot(marker);
    return read_world_with_owner(*world_file, *registry);
  }();
  if (!inspection) return std::move(inspection).take_error();
  domain::EntryMergeOwners found;
  for (const auto& [key, root] : inspection->roots) found.roots[key] = root.string();
  found.world_id = inspection->world_id;
  for (const OwnerManuscript& m : inspection->owners) found.book_ids[m.owner] = m.book_id;
  if (auto owners = domain::check_entry_merge_owners(marker, found, *canonical); !owners)
    return std::move(owners).take_error();
  auto journal = entry_merge_transaction_folder(marker);
  if (!journal) return std::move(journal).take_error();
  for (const fs::path& root : distinct_folders(marker.roots)) {
    auto present = read_entry_merge_marker(root);
    if (!present) return std::move(present).take_error();
    if (*present) {
      if (!(**present == marker)) return make_error(kDisagree);
      continue;
    }
    // A missing marker is the trace of an interrupted removal, which comes only after the journal.
    auto journal_info = link_metadata(*journal);
    // With the journal gone, a marker in A and none in B is a half-done removal and recovery goes
    // on; with the journal still there, the same picture is an error.
    if (!journal_info) return std::move(journal_info).take_error();
    if (journal_info->has_value())
      return make_error("An affected owner is missing its entry merge recovery marker; backups retained.");
  }
  // The transaction gets the roots found now, not those in the marker. If it fails, the markers
  // stay.
  if (auto r = recover_file_transaction(*journal, inspection->roots); !r) return std::move(r).take_error();
  if (auto removed = remove_entry_merge_markers(marker); !removed) return std::move(removed).take_error();
  return true;
}

// Starts from the hooks already set and replaces one member, so the other recoveries stay
// installed.
void install_entry_merge_recovery() {
  RecoveryHooks hooks = recovery_hooks();
  hooks.entry_merge = [](const fs::path& folder) -> Result<void> {
    auto recovered = recover_entry_merge(folder);
    if (!recovered) return std::move(recovered).take_error();
    return {};
  };
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence
