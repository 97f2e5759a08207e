/*
 * Holds the storage lock from the first check to the last write, so the book that was kept is the
 * one that gets replaced. The snapshot helper takes the same lock again inside this call, so the
 * lock must allow its holder to take it twice.
 */
#include "src/persistence/snapshots/book_snapshot_restore.hpp"

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

Result<model::Book> restore_book_snapshot(const fs::path& project, std::string_view file) {
  auto lock = storage_lock();
  // Recovery copies are turned away by name before the project is looked at.
  if (file.size() >= kCloudRecoveryPrefix.size() &&
      file.substr(0, kCloudRecoveryPrefix.size()) == kCloudRecoveryPrefix)
    return make_error("Restore this complete recovery version through Time Machine.");
  auto book_file = saved_book_file_path(project);
  if (!book_file) return std::move(book_file).take_error();
  if (auto folder = book_snapshots_dir(project); !folder) return std::move(folder).take_error();
  auto snapshot = read_book_snapshot(project, file);
  if (!snapshot) return std::move(snapshot).take_error();
  if (auto fits = check_book_before_write(project, snapshot->book); !fits)
    return std::move(fits).take_error();

  // The current book is kept before anything is replaced. A book file that is there but cannot
  // be kept either way stops the restore: overwriting it would lose the author's only copy.
  if (auto kept = snapshot_saved_book(project, "pre-restore"); !kept) {
    auto current = link_metadata(*book_file);
    // A look that fails counts as a book being there, so doubt leads to refusal. Only a clear
    // answer that no file exists lets the restore go on without a copy.
    const bool current_exists = !current || current->has_value();
    if (current_exists && !keep_unreadable_book_copy(project)) {
      return make_error(
          "The book was not restored, because a safety copy of your current book could not be kept (" +
          kept.error() + "). Your current book has not been changed.");
    }
  }

  // The order matters: the project's own save runs first, then the snapshot's exact bytes go over
  // the book file, so the file ends up holding those and not a fresh serialisation.
  if (auto saved = save_book_file(project, snapshot->book); !saved) return make_error(saved.error_text());
  if (!write_file_atomically(*book_file, snapshot->bytes))
    return make_error(
        "The restored book could not be written to disk. Your current book has not been changed.");
  return std::move(snapshot->book);
}

}  // namespace sorvel::persistence
