#include "src/persistence/snapshots/book_snapshots.hpp"

#include <chrono>

#include "model/book/book.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"

namespace sorvel::persistence {

Result<model::SnapshotMeta> snapshot_saved_book(const std::filesystem::path& project,
                                                std::string_view reason) {
  auto lock = storage_lock();
  auto text = read_file(project / "book.json", FileKind::Book);
  if (!text) return make_error("Could not read the saved book file. Save your project and try again.");
  // A damaged file is never kept as a snapshot.
  auto book = model::deserialize_book(*text);
  if (!book)
    return make_error("The saved book file could not be read as a valid book, so no snapshot was taken.");
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  return write_snapshot(project / "snapshots", *text, domain::book_word_total(*book), reason, now);
}

}  // namespace sorvel::persistence
