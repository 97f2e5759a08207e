#include "src/persistence/snapshots/book_snapshots.hpp"

#include <chrono>

#include "model/book/book.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"

namespace sorvel::persistence {
namespace {

// The book file the manifest names; book.json when the manifest does not say.
std::filesystem::path saved_book_path(const std::filesystem::path& project) {
  auto manifest = resolve_project_files_locked(project);
  if (!manifest) return project / "book.json";
  auto resolved = resolve_project_child_path(project, manifest->book_file, ChildKind::File);
  return resolved ? *resolved : project / "book.json";
}

}  // namespace

Result<model::SnapshotMeta> snapshot_saved_book(const std::filesystem::path& project,
                                                std::string_view reason) {
  auto lock = storage_lock();
  auto text = read_file(saved_book_path(project), FileKind::Book);
  if (!text) return make_error("Could not read the saved book file. Save your project and try again.");
  // A damaged file is never kept as a snapshot.
  auto book = model::deserialize_book(*text);
  if (!book)
    return make_error("The saved book file could not be read as a valid book, so no snapshot was taken.");
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  return write_snapshot(project / "snapshots", *text, domain::book_word_total(*book), reason, now);
}

Result<model::SnapshotMeta> snapshot_given_book(const std::filesystem::path& project, const model::Book& book,
                                                std::string_view reason) {
  auto lock = storage_lock();
  bool found_music = false;
  if (auto checked = check_book_music(book, found_music); !checked) return std::move(checked).take_error();
  if (auto fits = companion_book_state(project, book); !fits) return make_error(fits.error_text());
  const std::string text = model::write_book(book);
  if (text.empty()) return make_error("The book could not be serialised, so no snapshot was taken.");
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  return write_snapshot(project / "snapshots", text, domain::book_word_total(book), reason, now);
}

}  // namespace sorvel::persistence
