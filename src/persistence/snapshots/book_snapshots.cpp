/*
 * Takes, lists and reads back copies of a project's book. Both ways of taking one end in the same
 * helper, which stores the bytes it is given and uses the parsed book only to count words. Reading
 * runs the other way: unpack, parse, then hand back bytes and book together. Cloud recovery copies
 * come in through two function pointers kept for the whole process, and are told apart from local
 * snapshots by their name prefix.
 */
#include "src/persistence/snapshots/book_snapshots.hpp"

#include <algorithm>
#include <chrono>

#include "model/book/book.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

// Shared by three failures when reading back: the file cannot be read, cannot be unpacked, or does
// not parse as a book.
constexpr const char* kDamagedSnapshot =
    "This snapshot appears to be damaged and cannot be restored. Your current book has not been changed.";

// Cut to whole milliseconds, so two calls close together can give the same time; the raw copy
// below has to allow for that in its file names.
SnapshotTime now_ms() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

// The bytes and the book must describe the same content, since the word count recorded beside the
// bytes is taken from the book.
Result<model::SnapshotMeta> snapshot_book_bytes(const fs::path& project, std::string_view bytes,
                                                const model::Book& book, std::string_view reason,
                                                SnapshotTime created) {
  auto folder = book_snapshots_dir(project);
  if (!folder) return std::move(folder).take_error();
  return write_snapshot(*folder, bytes, domain::book_word_total(book), reason, created);
}

}  // namespace

Result<void> check_book_before_write(const fs::path& project, const model::Book& book) {
  // Only success or failure matters here; the state itself is dropped.
  if (auto fits = companion_book_state(project, book); !fits) return make_error(fits.error_text());
  return {};
}

Result<fs::path> book_snapshots_dir(const fs::path& project) {
  // Callers get the folder's path only after the index inside it has passed too, so they need not
  // check that file again.
  if (auto index = resolve_project_child_path(project, "snapshots/index.json", ChildKind::File); !index)
    return make_error(index.error_text());
  auto folder = resolve_project_child_path(project, "snapshots", ChildKind::Folder);
  if (!folder) return make_error(folder.error_text());
  return std::move(*folder);
}

Result<fs::path> saved_book_file_path(const fs::path& project) {
  auto path = locate_book_file(project);
  if (!path) return make_error(format_project_error(path.error()));
  return std::move(*path);
}

Result<model::SnapshotMeta> snapshot_saved_book(const fs::path& project, std::string_view reason) {
  auto lock = storage_lock();
  auto path = saved_book_file_path(project);
  if (!path) return std::move(path).take_error();
  auto text = read_book_bytes(*path);
  if (!text) return make_error("Could not read the saved book file. Save your project and try again.");
  // A damaged file is never kept as a snapshot.
  auto book = model::deserialize_book(*text);
  if (!book)
    return make_error("The saved book file could not be read as a valid book, so no snapshot was taken.");
  if (auto fits = check_book_before_write(project, *book); !fits) return std::move(fits).take_error();
  // The bytes go in exactly as they were read, not written anew from the parsed book.
  return snapshot_book_bytes(project, *text, *book, reason, now_ms());
}

Result<model::SnapshotMeta> snapshot_book_value(const fs::path& project, const model::Book& book,
                                                std::string_view reason) {
  auto lock = storage_lock();
  // The path itself is not used; this only refuses a project whose book file cannot be located.
  if (auto path = saved_book_file_path(project); !path) return std::move(path).take_error();
  if (auto fits = check_book_before_write(project, book); !fits) return std::move(fits).take_error();
  const std::string text = model::write_book(book);
  // Empty text is how a failed serialisation shows itself, and it must not be stored as a
  // snapshot.
  if (text.empty()) return make_error("The book could not be serialised, so no snapshot was taken.");
  return snapshot_book_bytes(project, text, book, reason, now_ms());
}

namespace {
// Both pointers start as null, which means no cloud copies. Replacing them takes no lock, so they
// are to be set before listing or reading begins.
CloudRecoveryVersions recovery_versions;
}

void set_cloud_recovery_versions(CloudRecoveryVersions versions) { recovery_versions = versions; }

Result<std::vector<model::SnapshotMeta>> list_book_snapshots(const fs::path& project) {
  auto lock = storage_lock();
  auto folder = book_snapshots_dir(project);
  if (!folder) return std::move(folder).take_error();
  std::vector<model::SnapshotMeta> listed;
  auto there = link_metadata(*folder);
  // A project without a snapshot folder gives an empty list, not an error.
  if (there && there->has_value()) listed = read_snapshot_index(*folder);
  if (!recovery_versions.list) return listed;
  auto copies = recovery_versions.list(project);
  // A failed cloud listing fails the whole call, even though the local snapshots were already
  // read.
  if (!copies) return std::move(copies).take_error();
  // With nothing to merge, the order of the index stands; sorting is needed only once copies have
  // been appended.
  if (copies->empty()) return listed;
  listed.insert(listed.end(), copies->begin(), copies->end());
  sort_snapshots_newest_first(listed);
  return listed;
}

Result<BookSnapshot> read_book_snapshot(const fs::path& project, std::string_view name) {
  // Checked before the name becomes part of a path.
  if (!is_snapshot_file_name(name)) return make_error("That snapshot name is not valid.");
  auto path = resolve_project_child_path(project, "snapshots/" + std::string(name), ChildKind::File);
  if (!path) return make_error(path.error_text());
  auto there = link_metadata(*path);
  // A missing file gets its own message, so that it is not reported as damaged.
  if (!there || !there->has_value())
    return make_error("That snapshot could not be found. It may have been removed.");
  auto packed = read_whole_file(*path, FileKind::Book, Links::Refuse);
  if (!packed) return make_error(kDamagedSnapshot);
  auto bytes = gunzip_snapshot(*packed);
  if (!bytes) return make_error(kDamagedSnapshot);
  auto book = model::deserialize_book(*bytes);
  if (!book) return make_error(kDamagedSnapshot);
  // Both are returned because a restore checks the book but writes the bytes.
  return BookSnapshot{std::move(*bytes), std::move(*book)};
}

Result<model::Book> read_book_snapshot_or_recovery(const fs::path& project, std::string_view file) {
  auto lock = storage_lock();
  // A name shorter than the prefix simply compares unequal, since substr stops at the end. With no
  // reader installed, a recovery name is answered as not found.
  if (file.substr(0, kCloudRecoveryPrefix.size()) == kCloudRecoveryPrefix) {
    if (!recovery_versions.read)
      return make_error("That snapshot could not be found. It may have been removed.");
    return recovery_versions.read(project, file);
  }
  auto snapshot = read_book_snapshot(project, file);
  if (!snapshot) return std::move(snapshot).take_error();
  return std::move(snapshot->book);
}

// The restore's second resort, for a book that could not be kept as a snapshot; nothing is parsed
// here, so damaged content is copied as it stands.
bool keep_unreadable_book_copy(const fs::path& project) {
  auto path = saved_book_file_path(project);
  if (!path) return false;
  // Read whole at any size: a book too large to open is one this copy exists for.
  auto bytes = read_whole_file(*path, FileKind::Book, Links::Refuse);
  if (!bytes) return false;
  auto folder = book_snapshots_dir(project);
  if (!folder || !make_folders(*folder)) return false;
  const std::string stem = snapshot_file_time(now_ms()) + "-unreadable-book";
  // Two copies within one millisecond: the second gets a counter, and neither replaces the other.
  for (int n = 1; n < 1000; ++n) {
    const std::string name = n == 1 ? stem + ".json" : stem + "-" + std::to_string(n) + ".json";
    if (write_new_file_flushed(*folder / name, *bytes)) return true;
    auto taken = link_metadata(*folder / name);
    // Another name is tried only if this one is really occupied. When nothing is there, the write
    // failed for some other reason, which a new name would not cure.
    if (!taken || !taken->has_value()) return false;
  }
  return false;
}

}  // namespace sorvel::persistence
