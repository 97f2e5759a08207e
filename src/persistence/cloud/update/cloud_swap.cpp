/*
 * Swaps a whole book folder for an incoming version in steps that a crash may cut apart, and puts
 * the disk in order afterwards. A replacement settles any earlier journal, builds the new version
 * in the recovery folder, checks that the book has not changed, writes the journal and then
 * renames twice. Recovery reads the journal and tells from which folders are present how far the
 * renames got, so the order of the steps is what it relies on. Both take the storage lock, the
 * second inside the first, so the lock has to allow nested use.
 */
#include "src/persistence/cloud/update/cloud_swap.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "json/text.hpp"
#include "src/cloud/cloud_records.hpp"
#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud/archive/cloud_recovered_copy.hpp"
#include "src/persistence/cloud/series/series_membership_restore.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/provenance/ledger_operations.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/snapshot_merge.hpp"

namespace sorvel::persistence::cloud_update {
namespace j = sorvel::json;
namespace fs = std::filesystem;

namespace {

// Makes a journal with an unknown key an error, so recovery does not act on a record it only
// partly understands.
constexpr j::RecordOptions strict() {
  j::RecordOptions o;
  o.refuse_unknown = true;
  return o;
}

// One fixed name for each recovery folder, so a book has at most one pending swap; a second
// journal would overwrite the first.
constexpr const char* kJournalName = "pending.json";

Result<void> fail(std::string text) { return make_error(std::move(text)); }

// Call it straight after the failing system call, before anything else can change errno.
std::string errno_text() { return os_error_text(errno); }

// The step name goes to storage_step only once the rename has happened. A failed sync is not
// reported, since the folder has already moved by then.
Result<void> rename_step(const fs::path& from, const fs::path& to, const char* step) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno_text());
  storage_step(step);
  (void)sync_folder(to.parent_path());
  // A move between folders changes two directories, and each needs its own sync; within one folder
  // the first sync covers both names.
  if (from.parent_path() != to.parent_path()) (void)sync_folder(from.parent_path());
  return {};
}

Result<void> remove_journal(const fs::path& journal) {
  if (::unlink(journal.c_str()) != 0) return fail(errno_text());
  storage_step("cloud-swap:journal-removed");
  (void)sync_folder(journal.parent_path());
  return {};
}

// Reads without following links. The caller has already checked the type and size, and still has
// to check the identifier before building a path from it.
Result<Journal> read_journal(const fs::path& journal) {
  auto text = read_file(journal, FileKind::Record, Links::Refuse);
  if (!text) return make_error(format_project_error(ProjectError::io(text.error())));
  auto record = j::read_record<Journal>(*text);
  if (!record) return make_error(format_project_error(ProjectError::json(record.error())));
  return std::move(*record);
}

Result<std::string> manifest_project_id(const fs::path& book_folder) {
  auto files = resolve_project_files(book_folder);
  if (!files) return make_error(files.error_text());
  return files->project_id;
}

std::string cloud_text(const cloud_archive::LocalCloudError& error) { return error.detail; }

}  // namespace

// Callers rename folders on this answer, so a file or link in the way is an error rather than
// "absent", which would let the swap or recovery carry on past it.
Result<bool> regular_folder_exists(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return false;
  if (S_ISDIR((*info)->st_mode)) return true;
  return make_error("Cloud recovery found an unexpected file or symbolic link");
}

// A journal without "series_link" reads as false, which means that recovery does not look for a
// finished series step.
SORVEL_JSON_RECORD_TABLE(Journal, "Journal", strict(),
                         j::field<&Journal::series_link>("series_link", j::defaulted),
                         j::field<&Journal::id>("id"), j::field<&Journal::project_id>("project_id"));

std::string cloud_timestamp_now() {
  const auto now = std::chrono::system_clock::now();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(nanos / 1'000'000'000);
  long fraction = static_cast<long>(nanos % 1'000'000'000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string text = base;
  // A whole second gets no fraction at all. Otherwise nine digits are written and trailing groups
  // of three zeros dropped: 500000000 becomes ".500", and 1000 nanoseconds become "000001000" and
  // then ".000001".
  if (fraction != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09ld", fraction);
    std::string part = digits;
    while (part.size() > 3 && part.substr(part.size() - 3) == "000") part.resize(part.size() - 3);
    text += "." + part;
  }
  return text + "+00:00";
}

namespace {

// The series package the book folder carries equals the one this device's registry gives it.
bool series_link_applied(const fs::path& book) {
  // Every failure or missing package here answers false, so in doubt recovery goes back to the
  // kept copy instead of declaring the swap complete.
  auto carried = cloud_series::read_series_markers(book);
  if (!carried || !carried->has_value()) return false;
  auto registry = series_registry_path();
  if (!registry) return false;
  auto recorded = cloud_series::collect_series_package(*registry, book);
  if (!recorded || !recorded->has_value()) return false;
  return cloud_series::same_series_package(**carried, **recorded);
}

// A recovery copy put back takes the series link saved beside it when it was replaced.
Result<void> put_back_saved_series_link(const fs::path& source, const fs::path& staged) {
  // Same name as the copy with another extension, "<id>.bookproj" giving "<id>.series-world";
  // save_series_link builds it the same way, and the two must stay in step.
  const fs::path saved = fs::path(source).replace_extension(".series-world");
  auto present = followed_metadata(saved);
  if (!present) return std::move(present).take_error();
  // Nothing was saved beside the copy, so the staged folder keeps whatever markers it was copied
  // with.
  if (!present->has_value()) return {};
  std::error_code ec;
  // Both kinds of marker go first, because the write below fills only the one folder that the
  // package names, and a marker of the other kind would stay behind. Removing one that is not
  // there is no error.
  for (const char* marker : {cloud_series::kWorldMarker, cloud_series::kMemberMarker}) {
    fs::remove_all(staged / marker, ec);
    if (ec) return fail(ec.message());
  }
  auto package = cloud_series::read_series_markers(saved);
  if (!package) return std::move(package).take_error();
  if (!package->has_value()) return fail("The saved series World is missing");
  return cloud_series::write_series_files(staged / cloud_series::series_marker_folder_name(**package),
                                          **package);
}

// The series package the book has now, kept beside its recovery copy.
Result<void> save_series_link(const fs::path& book, const fs::path& copy) {
  auto registry = series_registry_path();
  if (!registry) return std::move(registry).take_error();
  auto package = cloud_series::collect_series_package(*registry, book);
  if (!package) return std::move(package).take_error();
  // A book outside any series leaves no saved folder, which put_back_saved_series_link takes as
  // nothing to do.
  if (!package->has_value()) return {};
  const fs::path saved = fs::path(copy).replace_extension(".series-world");
  return cloud_series::write_series_files(saved / cloud_series::series_marker_folder_name(**package),
                                          **package);
}

}  // namespace

// Each outcome follows from the two folders. No copy but a book: the first rename never happened,
// or an earlier recovery already moved the copy back, so only the journal goes. A copy but no
// book: the copy moves back. Both: the swap counts as complete only if its series link is in
// place, otherwise the new version is set aside and the copy moves back. Neither: an error, and
// the journal stays. A recovery cut off midway lands in one of these cases again.
Result<void> recover_cloud_update(const fs::path& path) {
  if (fs::path(last_component(path)).extension() != ".bookproj") return {};
  auto guard = storage_lock();
  auto location = cloud_recovery_location(path);
  if (!location) return std::move(location).take_error();
  const fs::path journal_path = location->recovery_folder / kJournalName;
  auto info = link_metadata(journal_path);
  if (!info) return fail("Cannot safely read the Cloud recovery journal");
  if (!info->has_value()) return {};
  // Exactly kLargestJournal bytes still pass; one more is refused before anything is read.
  if (!S_ISREG((*info)->st_mode) || static_cast<std::uint64_t>((*info)->st_size) > kLargestJournal)
    return fail("Cannot safely read the Cloud recovery journal");
  auto journal = read_journal(journal_path);
  if (!journal) return std::move(journal).take_error();
  // The identifier becomes part of a path on the next lines, so it must be a plain UUID that
  // cannot lead out of the recovery folder.
  if (!is_uuid(journal->id)) return fail("Invalid Cloud recovery identifier");
  const fs::path& book = location->book_folder;
  const fs::path copy = location->recovery_folder / (journal->id + ".bookproj");
  auto copy_present = regular_folder_exists(copy);
  if (!copy_present) return std::move(copy_present).take_error();
  auto book_present = regular_folder_exists(book);
  if (!book_present) return std::move(book_present).take_error();
  // A swap that had already put the book back into its series had gone all the way.
  if (journal->series_link && *copy_present && *book_present && series_link_applied(book))
    return remove_journal(journal_path);
  if (*copy_present) {
    auto copy_id = manifest_project_id(copy);
    if (!copy_id) return std::move(copy_id).take_error();
    // Checked before any folder moves, so a copy of another book never takes this book's place.
    if (*copy_id != journal->project_id) return fail("Cloud backup identity changed");
    if (*book_present) {
      // The half-accepted version is kept under a fresh name rather than deleted. It has to leave
      // first, since a folder cannot be renamed onto one that has contents.
      const fs::path aside = location->recovery_folder / ("interrupted-" + new_uuid_v4() + ".bookproj");
      if (auto moved = rename_step(book, aside, "cloud-recover:set-aside"); !moved) return moved;
    }
    if (auto back = rename_step(copy, book, "cloud-recover:copy-back"); !back) return back;
    return remove_journal(journal_path);
  }
  if (*book_present) return remove_journal(journal_path);
  return fail("The original book and its recovery backup could not be located");
}

// Everything up to the journal leaves the book folder's place untouched, so an early return there
// needs no undoing; at worst staging or record files remain in the recovery folder.
Result<ReplacedBook> replace_local_book(const fs::path& book_folder, const fs::path& source,
                                        bool source_is_folder, const std::string& project_id,
                                        const std::string& expected_fingerprint, const std::string& reason) {
  auto guard = storage_lock();
  // Must come first: a journal left from an earlier swap would be overwritten below, and with it
  // the only note of where that book went.
  if (auto recovered = recover_cloud_update(book_folder); !recovered)
    return std::move(recovered).take_error();
  auto location = cloud_recovery_location(book_folder);
  if (!location) return std::move(location).take_error();
  const fs::path& book = location->book_folder;
  const fs::path& recovery = location->recovery_folder;
  auto loaded = load_project(book);
  if (!loaded) return make_error(loaded.error_text());
  if (loaded->manifest.project_id != project_id)
    return make_error("Cloud book identity does not match this local book");
  auto before = cloud_archive::local_book_fingerprint(book);
  if (!before) return make_error(cloud_text(before.error()));
  if (*before != expected_fingerprint)
    return make_error("Local files changed during the Cloud update. Review the local version and try again");
  if (auto made = cloud_archive::ensure_staging_not_symlink(recovery); !made)
    return make_error(cloud_text(made.error()));
  // Staged inside the recovery folder, which lies beside the book, because the final step is a
  // rename and that cannot cross file systems.
  const fs::path container = recovery / ("staging-" + new_uuid_v4());
  if (auto made = cloud_archive::ensure_staging_not_symlink(container); !made)
    return make_error(cloud_text(made.error()));
  auto staged = source_is_folder ? cloud_archive::copy_recovered_cloud_book(source, container, project_id)
                                 : cloud_archive::unpack_cloud_archive(source, container, project_id);
  if (!staged) return make_error(cloud_text(staged.error()));
  const fs::path& incoming = staged->path;
  if (source_is_folder)
    if (auto linked = put_back_saved_series_link(source, incoming); !linked)
      return std::move(linked).take_error();

  // The author's desk state stays with the book on this device.
  const fs::path desk = book / "desk.json";
  auto desk_info = link_metadata(desk);
  if (!desk_info) return std::move(desk_info).take_error();
  // If the incoming manifest uses "desk.json" as its book or styles file, copying the desk over it
  // would destroy the content of that version, so the desk is left out.
  if (desk_info->has_value() && S_ISREG((*desk_info)->st_mode) && staged->manifest.book_file != "desk.json" &&
      staged->manifest.styles_file != "desk.json") {
    const fs::path target = incoming / "desk.json";
    // Clears the desk that the incoming version brought; having none is fine.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) return make_error(errno_text());
    if (auto copied = copy_file_streamed_new(desk, target); !copied) return std::move(copied).take_error();
  }
  auto merged = reconcile_provenance_ledger(incoming, {book});
  if (!merged) return std::move(merged).take_error();
  // The author's own snapshots stay with the book; the incoming version's are kept beside them.
  if (auto carried = copy_book_snapshots(book, incoming); !carried) return std::move(carried).take_error();

  // Taken after the desk, ledger and snapshots have been added, so the caller gets the fingerprint
  // of the folder as it is about to be placed.
  auto staged_fingerprint = cloud_archive::local_book_fingerprint(incoming);
  if (!staged_fingerprint) return make_error(cloud_text(staged_fingerprint.error()));
  // Building the staged version takes time, so the book is compared once more just before the
  // swap; the first check alone would miss an edit made meanwhile.
  auto again = cloud_archive::local_book_fingerprint(book);
  if (!again) return make_error(cloud_text(again.error()));
  if (*again != expected_fingerprint)
    return make_error("Local files changed while preparing the Cloud update. Try again");

  // This one identifier ties together the kept folder, its ".json" record, its ".series-world"
  // folder and the journal.
  const std::string copy_id = new_uuid_v4();
  const fs::path copy = recovery / (copy_id + ".bookproj");
  // Done while the book still stands at its own path, the path with which the registry is asked
  // for its package.
  if (auto saved = save_series_link(book, copy); !saved) return std::move(saved).take_error();
  std::error_code ec;
  // Read from the staged folder, either marker being enough. The journal carries the answer so
  // that recovery knows whether a series step was due.
  const bool series_link = fs::exists(incoming / cloud_series::kWorldMarker, ec) ||
                           fs::exists(incoming / cloud_series::kMemberMarker, ec);
  cloud_sync::HistoryRecord history{project_id, reason, cloud_timestamp_now()};
  if (auto written = write_json_atomically(recovery / (copy_id + ".json"), history); !written)
    return make_error(format_project_error(ProjectError::io(written.error())));
  const fs::path journal_path = recovery / kJournalName;
  // Must be on disk before the first rename. Without it, a crash between the renames would leave
  // no book in place and nothing to say which copy to put back.
  if (auto written = write_json_atomically(journal_path, Journal{series_link, copy_id, project_id}); !written)
    return make_error(format_project_error(ProjectError::io(written.error())));

  auto swap = [&]() -> Result<void> {
    // The book has to move out before the incoming folder can take its name.
    if (auto r = rename_step(book, copy, "cloud-swap:book-kept"); !r) return r;
    if (auto r = rename_step(incoming, book, "cloud-swap:incoming-placed"); !r) return r;
    if (series_link) {
      auto registry = series_registry_path();
      if (!registry) return std::move(registry).take_error();
      if (auto joined = cloud_series::restore_series_membership(*registry, book, book, true); !joined)
        return joined;
    }
    // Removing the journal is what completes the swap; until then the next recovery still examines
    // the folders.
    return remove_journal(journal_path);
  };
  // Any failed step is settled at once by the same recovery that a crash would get. If that fails
  // too, both errors are reported, and a journal still on disk lets a later call try again.
  if (auto swapped = swap(); !swapped) {
    auto undone = recover_cloud_update(book);
    if (undone) return std::move(swapped).take_error();
    return make_error(swapped.error() + ". Recovery is pending: " + undone.error());
  }
  return ReplacedBook{staged->manifest, staged->book, copy, *staged_fingerprint};
}

Result<bool> local_book_exists(const fs::path& book_folder, const std::string& project_id) {
  auto guard = storage_lock();
  auto parent = parent_of(book_folder);
  if (!parent) return make_error("Book parent is missing");
  // A bare folder name has an empty parent path, which stands for the current directory.
  auto parent_info = followed_metadata(parent->empty() ? fs::path(".") : *parent);
  if (!parent_info) return std::move(parent_info).take_error();
  if (!parent_info->has_value()) return false;
  // Runs before the look at the folder, because a swap cut off between its renames leaves the book
  // missing until recovery moves it back.
  if (auto recovered = recover_cloud_update(book_folder); !recovered)
    return std::move(recovered).take_error();
  auto info = followed_metadata(book_folder);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return false;
  // A folder whose manifest cannot be resolved is an error, not a "no", so the caller does not
  // take the place for free.
  auto id = manifest_project_id(book_folder);
  if (!id) return std::move(id).take_error();
  return *id == project_id;
}

void install_cloud_update_recovery() {
  // Starts from the hooks already set and changes one, so those installed by others stay.
  RecoveryHooks hooks = recovery_hooks();
  hooks.cloud_update = [](const fs::path& folder) { return recover_cloud_update(folder); };
  set_recovery_hooks(hooks);
}

}  // namespace sorvel::persistence::cloud_update
