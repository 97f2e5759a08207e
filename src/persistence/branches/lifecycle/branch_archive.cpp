#include "src/persistence/branches/lifecycle/branch_archive.hpp"

#include <unicode/utf8.h>

#include <limits>
#include <set>
#include <system_error>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/hash/sha256.hpp"
#include "src/archive/zip_entry_names.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_creation.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxRecordBytes = 64ull * 1024 * 1024;
constexpr std::uint64_t kMaxMimetypeBytes = 100;
constexpr std::size_t kMaxEntries = 100'000;
constexpr std::string_view kMimetype = "application/x-sorvel-archive";
constexpr std::string_view kInventoryName = "ARCHIVE.json";
constexpr std::string_view kSnapshotName = "branch/branch.json";
constexpr std::string_view kInventoryMismatch = "The archive inventory does not match its files";
constexpr std::string_view kUnsafeEntry = "Archive paths must be unique regular files inside the archive";

// Entries are streamed to disk, never held whole, so an archive and its entries may be of any
// size. Every name and kind is judged by the walk below with its own sentence, so the reader lists
// unsafe entries as they are. What is unpacked is bounded by the sizes the directory declares,
// which the walk holds to the inventory: the reader stops a record that runs past its size and the
// restore stops an entry at the first byte past its listed size, so no ratio limit is needed. Only
// a directory of more than 100,000 entries is refused as it is read, in the walk's own words, so
// that a crafted directory cannot make the reader hold it.
archive::ZipLimits branch_archive_limits() {
  archive::ZipLimits limits;
  limits.max_entries = kMaxEntries;
  limits.too_many_entries_error = std::string(kInventoryMismatch);
  limits.max_entry_size = std::numeric_limits<std::uint64_t>::max();
  limits.max_total_size = std::numeric_limits<std::uint64_t>::max();
  limits.max_archive_size = std::numeric_limits<std::uint64_t>::max();
  limits.max_ratio = std::numeric_limits<std::uint64_t>::max();
  limits.refuse_unsafe_entries = false;
  limits.exact_sizes = true;
  return limits;
}

// One of the two small records: found by name, refused by its declared size before reading.
Result<std::string> read_record_entry(archive::ZipArchive& archive, std::string_view name) {
  auto index = archive::find_zip_entry(archive, name);
  if (!index) return make_error("The archive is missing " + std::string(name));
  if (archive.entries()[*index].uncompressed_size > kMaxRecordBytes) {
    return make_error(std::string(name) + " is too large to read");
  }
  return archive.read(*index);
}

// At most `limit` bytes from the start of an entry; the rest is never unpacked.
Result<std::string> read_entry_start(archive::ZipArchive& archive, std::size_t index, std::size_t limit) {
  std::string text;
  bool enough = false;
  auto read = archive.read_in_chunks(index, [&](std::string_view chunk) -> Result<void> {
    text.append(chunk.substr(0, limit - text.size()));
    if (text.size() < limit) return {};
    enough = true;
    return make_error("enough");
  });
  if (!read && !enough) return std::move(read).take_error();
  return text;
}

// Read from the entry's text, so that a refusal names its line and column; the keys skipped are
// held to the nesting budget as the whole record is.
template <class T>
Result<T> parse_record_entry(std::string_view name, const std::string& bytes) {
  auto record = json::read_text_depth_limited<T>(bytes);
  if (!record) return make_error("Invalid " + std::string(name) + ": " + record.error());
  return record;
}

// `branch/branch.json`: found by name, refused by its declared size, read from its text.
Result<model::BranchSnapshot> read_archived_branch_snapshot(archive::ZipArchive& archive) {
  auto bytes = read_record_entry(archive, kSnapshotName);
  if (!bytes) return std::move(bytes).take_error();
  auto snapshot = model::read_branch_snapshot_text(*bytes);
  if (!snapshot) return make_error("Invalid " + std::string(kSnapshotName) + ": " + snapshot.error());
  return snapshot;
}

// Only an entry made on a Unix host keeps a Unix mode in the upper half of its attributes.
bool is_link_entry(const archive::ZipEntry& entry) {
  return (entry.made_by >> 8) == 3 && ((entry.external_attributes >> 16) & 0xF000u) == 0xA000u;
}

Result<void> check_entries(const archive::ZipArchive& archive, const model::ArchiveInventory& inventory) {
  std::set<std::string> seen;
  const auto& entries = archive.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    // Opened for its header only: an entry that cannot be read is refused by the review already.
    if (auto opened = archive.open_entry(i); !opened) return opened;
    auto name = archive::decode_zip_entry_name(entry);
    if (!name) return make_error("Cannot decode archive entry name: " + name.error());
    const char last = entry.raw_name.empty() ? '\0' : entry.raw_name.back();
    if (!is_safe_archive_path(*name) || !seen.insert(*name).second || last == '/' || last == '\\' ||
        is_link_entry(entry)) {
      return make_error(std::string(kUnsafeEntry));
    }
    if ((i == 0 && *name != "mimetype") || (i == 1 && *name != kInventoryName)) {
      return make_error("Invalid archive entry order");
    }
    if (i < 2) continue;
    const auto& listed = inventory.entries[i - 2];
    if (listed.path != *name || listed.bytes != entry.uncompressed_size || listed.sha256.size() != 64) {
      return make_error(std::string(kInventoryMismatch));
    }
  }
  return {};
}

// The name as archived, not as a new branch would be given one: blank-free once trimmed, at most
// 120 characters as stored, and no control character anywhere (a tab at its end included).
bool archived_name_is_clean(const std::string& name) {
  if (trim_unicode_space(name).empty() || count_characters(name) > 120) return false;
  const char* text = name.data();
  const std::int32_t length = static_cast<std::int32_t>(name.size());
  for (std::int32_t at = 0; at < length;) {
    UChar32 c;
    U8_NEXT(text, at, length, c);
    if (c < 0 || c <= 0x1f || (c >= 0x7f && c <= 0x9f)) return false;
  }
  return true;
}

Result<void> check_archived_identity(const model::BranchSnapshot& snapshot) {
  if (snapshot.version != 1 || !is_uuid(snapshot.identity.id) || !is_safe_archive_path(snapshot.book_file) ||
      !archived_name_is_clean(snapshot.identity.name)) {
    return make_error("Invalid archived branch identity");
  }
  return {};
}

Result<model::ArchiveReview> review_locked(const std::string& project_path, const fs::path& registry,
                                           const std::string& archive_path) {
  if (auto r = ensure_output_outside_pending_recovery(project_path); !r) return std::move(r).take_error();
  if (auto r = ensure_output_outside_pending_recovery(archive_path); !r) return std::move(r).take_error();
  auto source = resolve_branch_owners(project_path, registry);
  if (!source) return std::move(source).take_error();
  if (auto r = ensure_output_outside_pending_recovery(source->world_file); !r)
    return std::move(r).take_error();
  auto canonical = canonical_path(archive_path);
  if (!canonical) return std::move(canonical).take_error();
  auto archive = open_branch_archive(*canonical);
  if (!archive) return std::move(archive).take_error();
  auto contents = read_branch_archive(*archive);
  if (!contents) return std::move(contents).take_error();
  const auto& identity = contents->snapshot.identity;
  if (identity.base_book_id != source->book_id || identity.base_world_id != source->world_id) {
    return make_error(
        "This archive belongs to a different canon book or World. Open its matching original book before "
        "restoring.");
  }
  auto digest = hash_archive_file(*canonical);
  if (!digest) return std::move(digest).take_error();
  return model::ArchiveReview{path_display_text(*canonical), std::move(digest).value(),
                              std::move(source).value(), identity.id, identity.name};
}

// Any entry at the path, a dangling link too, is there.
Result<bool> branch_destination_exists(const fs::path& path) {
  auto found = link_metadata(path);
  if (!found) return std::move(found).take_error();
  return found->has_value();
}

// Every listed entry is read once, in pieces that feed its digest, its count and (when it has a
// target) a new file at once; the file is flushed only after the bytes proved to be the listed
// ones. A damaged entry may leave a part-written file in the staging folder, never elsewhere.
// The count is held to the listed size here, not by the ZIP reader, so that a stream that ends
// early or runs on is a changed file; reading stops at the first byte past the listed size.
Result<void> extract_entries(archive::ZipArchive& archive, const model::ArchiveInventory& inventory,
                             const fs::path& staged) {
  for (const auto& listed : inventory.entries) {
    auto index = archive::find_zip_entry(archive, listed.path);
    if (!index) return std::move(index).take_error();
    const std::string changed = "Archived file changed or is damaged: " + listed.path;
    auto verified_read = [&](const ChunkWriter* write) -> Result<void> {
      model::Sha256Stream sha256;
      if (!sha256.ok()) return make_error("SHA-256 is unavailable");
      std::uint64_t count = 0;
      auto read = archive.read_stream_in_chunks(*index, [&](std::string_view chunk) -> Result<void> {
        count += chunk.size();
        if (count > listed.bytes) return make_error(changed);
        sha256.add(chunk);
        return write ? (*write)(chunk) : Result<void>{};
      });
      if (!read) return read;
      if (count != listed.bytes || sha256.finish_hex() != listed.sha256) return make_error(changed);
      return {};
    };
    auto target = archive_entry_target(listed.path);
    if (!target) {
      if (auto verified = verified_read(nullptr); !verified) return verified;
      continue;
    }
    auto path = resolve_branch_path(staged, *target);
    if (!path) return std::move(path).take_error();
    if (!path->has_parent_path()) return make_error("Missing target parent");
    if (auto made = make_branch_folders(path->parent_path()); !made) return made;
    if (auto written =
            write_new_file_streamed(*path, [&](const ChunkWriter& write) { return verified_read(&write); });
        !written) {
      return written;
    }
  }
  return {};
}

// The work inside the staging folder, up to the rename that publishes the branch.
Result<model::CreatedBranch> restore_branch_archive(const fs::path& staging,
                                                    const model::ArchiveReview& review,
                                                    const std::string& project_path, const fs::path& registry,
                                                    const fs::path& destination) {
  if (auto made = make_branch_folder(staging / review.branch_id); !made) return std::move(made).take_error();
  auto staged = canonical_path(staging / review.branch_id);
  if (!staged) return std::move(staged).take_error();
  if (auto made = make_branch_folder(*staged / kWorkingFolderName); !made)
    return std::move(made).take_error();

  auto archive = open_branch_archive(review.archive_path);
  if (!archive) return std::move(archive).take_error();
  auto contents = read_branch_archive(*archive);
  if (!contents) return std::move(contents).take_error();

  // Empty folders of the base have no entries, so every recorded folder is made first.
  for (const auto& directory : contents->snapshot.directories) {
    if (directory.owner != "book" && directory.owner != "world")
      return make_error("Invalid base directory owner");
    std::string relative = "base/" + directory.owner;
    if (!directory.path.empty()) relative += "/" + directory.path;
    auto folder = resolve_branch_path(*staged, relative);
    if (!folder) return std::move(folder).take_error();
    if (auto made = make_branch_folders(*folder); !made) return std::move(made).take_error();
  }
  if (auto extracted = extract_entries(*archive, contents->inventory, *staged); !extracted) {
    return std::move(extracted).take_error();
  }

  // The branch now belongs to the canon on this computer; the archiving computer's paths are
  // never used.
  model::BranchSnapshot snapshot = std::move(contents->snapshot);
  snapshot.base_project_path = review.source.project_path;
  snapshot.base_world_file = review.source.world_file;
  snapshot.series_id = review.source.series_id;
  if (auto written =
          write_file_atomically(*staged / "branch.json", model::write_branch_snapshot_json(snapshot));
      !written) {
    return std::move(written).take_error();
  }
  if (auto loaded = read_branch_state(*staged / kWorkingFolderName); !loaded) {
    return std::move(loaded).take_error();
  }

  auto again = review_locked(project_path, registry, review.archive_path);
  if (!again) return std::move(again).take_error();
  if (!model::archive_review_eq(*again, review))
    return make_error("The archive or canon changed during restore. Review it again.");
  auto exists = branch_destination_exists(destination);
  if (!exists) return std::move(exists).take_error();
  if (*exists) return make_error("The branch destination appeared during restore");
  storage_step("branch-restore-publish");
  std::error_code error;
  fs::rename(*staged, destination, error);
  if (error) return make_error(os_error_text(error.value()));
  // The rename published the branch: a failure to sync the storage folder after it cannot undo
  // that, so it is not answered as a failed restore.
  static_cast<void>(sync_folder(destination.parent_path()));
  return model::CreatedBranch{path_display_text(destination / kWorkingFolderName), std::move(snapshot)};
}

}  // namespace

Result<archive::ZipArchive> open_branch_archive(const fs::path& path) {
  return archive::ZipArchive::open_file(path, branch_archive_limits());
}

bool is_safe_archive_path(std::string_view name) {
  // A NUL byte would end the name early on the file system: the file written would not be the
  // one the archive names.
  if (name.empty() || name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('/', start);
    const std::string_view segment =
        name.substr(start, end == std::string_view::npos ? name.npos : end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::optional<std::string> archive_entry_target(std::string_view name) {
  if (name.starts_with("project/"))
    return std::string(kWorkingFolderName) + "/" + std::string(name.substr(8));
  if (name.starts_with("branch/")) return std::string(name.substr(7));
  return std::nullopt;
}

Result<BranchArchive> read_branch_archive(archive::ZipArchive& archive) {
  auto inventory_bytes = read_record_entry(archive, kInventoryName);
  if (!inventory_bytes) return std::move(inventory_bytes).take_error();
  auto inventory = parse_record_entry<model::ArchiveInventory>(kInventoryName, *inventory_bytes);
  if (!inventory) return std::move(inventory).take_error();
  if (inventory->format != "sorvel-archive" || inventory->format_version != 2) {
    return make_error(
        "Choose a complete version-2 branch archive. Older archives do not contain the immutable branch "
        "base.");
  }
  const std::size_t count = archive.entries().size();
  if (count > kMaxEntries || count != inventory->entries.size() + 2)
    return make_error(std::string(kInventoryMismatch));

  auto mimetype = archive::find_zip_entry(archive, "mimetype");
  if (!mimetype) return std::move(mimetype).take_error();
  auto mimetype_text = read_entry_start(archive, *mimetype, kMaxMimetypeBytes);
  if (!mimetype_text) return std::move(mimetype_text).take_error();
  if (!json::is_valid_utf8(*mimetype_text)) return make_error(std::string(json::kInvalidUtf8Stream));
  if (*mimetype_text != kMimetype) return make_error("This is not a Sorvel archive");

  if (auto checked = check_entries(archive, *inventory); !checked) return std::move(checked).take_error();

  auto snapshot = read_archived_branch_snapshot(archive);
  if (!snapshot) return std::move(snapshot).take_error();
  if (auto checked = check_archived_identity(*snapshot); !checked) return std::move(checked).take_error();
  return BranchArchive{std::move(inventory).value(), std::move(snapshot).value()};
}

Result<std::string> hash_archive_file(const fs::path& path) {
  auto digest = hash_branch_file(path);
  if (!digest) return std::move(digest).take_error();
  return std::move(digest->sha256);
}

Result<model::ArchiveReview> review_branch_archive(const std::string& project_path,
                                                   const fs::path& series_registry,
                                                   const std::string& archive_path) {
  StorageGuard guard = storage_lock();
  return review_locked(project_path, series_registry, archive_path);
}

Result<model::CreatedBranch> restore_branch_archive_locked(const std::string& project_path,
                                                           const fs::path& series_registry,
                                                           const model::ArchiveReview& expected) {
  StorageGuard guard = storage_lock();
  auto review = review_locked(project_path, series_registry, expected.archive_path);
  if (!review) return std::move(review).take_error();
  if (!model::archive_review_eq(*review, expected))
    return make_error("The archive or saved canon changed. Review the restore again.");
  auto storage = branch_storage_dir(review->source.project_path, true);
  if (!storage) return std::move(storage).take_error();
  const fs::path destination = *storage / review->branch_id;
  auto exists = branch_destination_exists(destination);
  if (!exists) return std::move(exists).take_error();
  if (*exists) {
    return make_error(
        "This branch already exists beside this book. Open the saved branch; restoring never replaces it.");
  }
  const fs::path staging = *storage / (std::string(kRestoreStagingPrefix) + new_uuid_v4());
  if (auto made = make_branch_folder(staging); !made) return std::move(made).take_error();

  auto restored = restore_branch_archive(staging, *review, project_path, series_registry, destination);
  std::error_code removal;
  fs::remove_all(staging, removal);
  if (!restored && removal) {
    return make_error(restored.error() + ". Could not remove unpublished restore files at " +
                      path_display_text(staging) + ": " + os_error_text(removal.value()));
  }
  return restored;
}

}  // namespace sorvel::persistence
