/*
 * Takes, lists, reads and restores compressed snapshots of a World file, kept in a folder beside
 * it. A snapshot starts either from the bytes on disk or from the bytes a save would write, and
 * both ways end in write_snapshot with a word count and the current time. A restore takes two
 * calls: the first returns a review with hashes of the current file and the snapshot, the second
 * computes that review again and goes on only if the two are equal. Before the World file is
 * replaced, its present content is kept as a snapshot or, when it no longer parses, as a raw copy.
 */
#include "src/persistence/snapshots/world_snapshots.hpp"

#include <sys/stat.h>

#include <chrono>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"
#include "src/persistence/world/store/world_origin.hpp"
#include "src/persistence/world/store/world_snapshot_restore.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace j = sorvel::json;

namespace {

// Cut to whole milliseconds, the precision of SnapshotTime and of the time in a file name.
SnapshotTime now_ms() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

// The Unicode White_Space code points.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Counts the steps from white space into a word, so "one  two" gives 2 despite the double space.
// Text written without spaces counts as one word, however long.
std::uint64_t words_in(std::string_view text) {
  std::uint64_t count = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c = b;
    std::size_t len = 1;
    // Each branch checks that its last byte exists before reading it. A sequence cut off at the
    // end of the text falls through to a shorter form or a single byte, and since `len` is at
    // least 1 the loop always advances.
    if (b >= 0xF0 && i + 3 < text.size()) {
      c = ((b & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
          (text[i + 3] & 0x3Fu);
      len = 4;
    } else if (b >= 0xE0 && i + 2 < text.size()) {
      c = ((b & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      len = 3;
    } else if (b >= 0xC0 && i + 1 < text.size()) {
      // The bytes C2 A0 give (2 << 6) | 0x20 = 0xA0, the no-break space, so it separates words
      // like a plain space.
      c = ((b & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      len = 2;
    }
    const bool space = is_white_space(c);
    if (!space && !in_word) ++count;
    in_word = !space;
    i += len;
  }
  return count;
}

}  // namespace

fs::path world_snapshots_dir(const fs::path& world_file) {
  auto parent = parent_of(world_file);
  if (!parent) return fs::path(".") / kWorldSnapshotsFolderName;
  return *parent / kWorldSnapshotsFolderName;
}

std::uint64_t world_word_count(const model::World& world) {
  std::uint64_t total = 0;
  for (const auto& entity : world.entities) {
    total += words_in(entity.summary) + words_in(entity.body);
    // Only the values count; the field keys are left out.
    for (const auto& [key, value] : entity.fields) total += words_in(value);
  }
  for (const auto& event : world.events) {
    if (event.note) total += words_in(*event.note);
  }
  return total;
}

Result<model::SnapshotMeta> snapshot_saved_world(const fs::path& world_file, std::string_view reason) {
  auto bytes = read_whole_file(world_file, FileKind::Record);
  if (!bytes) return make_error("Could not read the saved world file, so no snapshot was taken.");
  // The parsed World serves as a check and for the word count. What gets stored is the file's own
  // bytes, so a restore brings back the same text and not a new serialisation.
  auto world = model::world_from_json_bytes(*bytes);
  if (!world)
    return make_error("The saved world file could not be read as a valid world, so no snapshot was taken.");
  return write_snapshot(world_snapshots_dir(world_file), *bytes, world_word_count(*world), reason, now_ms());
}

bool keep_unreadable_world_copy(const fs::path& world_file, std::string_view bytes) {
  const fs::path folder = world_snapshots_dir(world_file);
  if (!make_folders(folder)) return false;
  const std::string stem = snapshot_file_time(now_ms()) + "-unreadable-world";
  // Two copies within one millisecond: the second gets a counter, and neither replaces the other.
  for (int n = 1; n < 1000; ++n) {
    // The ending is ".json" and not ".json.gz", which keeps these copies out of a rebuilt index
    // and so out of the pruning.
    const std::string name = n == 1 ? stem + ".json" : stem + "-" + std::to_string(n) + ".json";
    if (write_new_file_flushed(folder / name, bytes)) return true;
    auto taken = link_metadata(folder / name);
    // If the name is free, the write failed for another reason, and trying the next counter would
    // not help.
    if (!taken || !taken->has_value()) return false;
  }
  return false;
}

Result<model::SnapshotMeta> snapshot_world_document(const fs::path& world_file, const model::World& world,
                                                    std::string_view reason) {
  // Held until the function returns, so the ownership check, the branch lookup and the snapshot
  // all happen under one lock.
  auto lock = storage_lock();
  auto record = check_branch_ownership(world_file);
  if (!record) return std::move(record).take_error();
  auto branch = resolve_world_branch_book_locked(world_file, world, *record);
  if (!branch) return std::move(branch).take_error();
  // A World without a branch book passes a null pointer here.
  auto bytes = world_document_bytes(world, *branch ? &(*branch)->book : nullptr);
  if (!bytes) return std::move(bytes).take_error();
  return write_snapshot(world_snapshots_dir(world_file), *bytes, world_word_count(world), reason, now_ms());
}

std::vector<model::SnapshotMeta> list_world_snapshot_folder(const fs::path& world_file) {
  const fs::path folder = world_snapshots_dir(world_file);
  auto there = followed_metadata(folder);
  // Answering early for a missing folder keeps a mere listing from trying to write a rebuilt index
  // there.
  if (!there || !there->has_value()) return {};
  return read_snapshot_index(folder);
}

Result<WorldSnapshotRead> read_world_snapshot_file(const fs::path& world_file, std::string_view file) {
  // Must come before the path is built, because the name is the caller's and is joined to the
  // folder just below.
  if (!is_snapshot_name_to_read(file)) return make_error("That snapshot name is not valid.");
  const fs::path path = world_snapshots_dir(world_file) / std::string(file);
  auto there = followed_metadata(path);
  if (!there || !there->has_value())
    return make_error("That snapshot could not be found. It may have been removed.");
  // One message covers a file that cannot be read, a broken gzip stream and content that is not a
  // World.
  constexpr const char* damaged =
      "This snapshot appears to be damaged and cannot be restored. Your current world has not been changed.";
  auto packed = read_whole_file(path, FileKind::Record);
  if (!packed) return make_error(damaged);
  auto bytes = gunzip_snapshot(*packed);
  if (!bytes) return make_error(damaged);
  auto world = model::world_from_json_bytes(*bytes);
  if (!world) return make_error(damaged);
  // Both forms are returned: the exact bytes as stored and the World parsed from them.
  return WorldSnapshotRead{std::move(*bytes), std::move(*world)};
}

Result<WorldRestoreReview> compute_world_restore_review(const fs::path& world_file, std::string_view file) {
  // write_restored_world_snapshot calls this while it holds the same lock, so storage_lock has to
  // allow a second hold by the same thread.
  auto lock = storage_lock();
  auto prepared = prepare_world_snapshot_restore(world_file, file);
  if (!prepared) return std::move(prepared).take_error();
  auto info = link_metadata(world_file);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return make_error(os_error_text(ENOENT));
  if (!S_ISREG((*info)->st_mode))
    return make_error("The current World must be a regular file before restoring history.");
  // The file is hashed without being parsed here, so a World file that no longer reads as one
  // still gets its hash.
  auto bytes = read_whole_file(world_file, FileKind::Record);
  if (!bytes) return std::move(bytes).take_error();
  auto canonical = canonical_path(world_file);
  if (!canonical) return std::move(canonical).take_error();
  return WorldRestoreReview{path_display_text(*canonical), std::string(file), content_hash_hex(*bytes),
                            prepared->snapshot_sha256};
}

Result<model::World> write_restored_world_snapshot(const fs::path& world_file, std::string_view file,
                                                   const WorldRestoreReview& expected) {
  auto lock = storage_lock();
  auto fresh = compute_world_restore_review(world_file, file);
  if (!fresh) return std::move(fresh).take_error();
  // A change to the World file since the review gives another content hash, and the restore stops
  // before anything is written.
  if (!(*fresh == expected))
    return make_error(
        "The World or its history changed after review. Review this snapshot again before restoring it.");
  // The snapshot must be in memory before the safety copy is made: that copy goes through
  // write_snapshot, whose pruning may delete the very file being restored.
  auto prepared = prepare_world_snapshot_restore(world_file, file);
  if (!prepared) return std::move(prepared).take_error();
  // The World as it is now is kept first. A file that reads as a World but cannot be kept stops
  // the restore; a damaged one, which no snapshot keeps, is kept as it is beside the snapshots
  // (it may hold most of the author's World); one that cannot be kept either way stops it.
  if (auto kept = snapshot_saved_world(world_file, "pre-restore"); !kept) {
    auto bytes = read_whole_file(world_file, FileKind::Record);
    // A file that cannot be read at all does not count as damaged, so the test below stops before
    // it dereferences `bytes`.
    const bool damaged = bytes && !model::world_from_json_bytes(*bytes);
    if (!damaged || !keep_unreadable_world_copy(world_file, *bytes))
      return make_error(
          "The World was not restored, because a safety copy of the current World could not be kept (" +
          kept.error() + "). Your current world has not been changed.");
  }
  // From here on only the prepared bytes are used, whatever the pruning did to the snapshot's
  // file.
  if (!write_file_atomically(world_file, prepared->bytes))
    return make_error("The world file could not be written. Check the folder is writable.");
  return std::move(prepared->world);
}

}  // namespace sorvel::persistence
