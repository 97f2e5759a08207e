/*
 * Copies a book folder into a staging folder and hands back the copy with its manifest and parsed
 * book. The source is checked and listed first, then copied entry by entry in listing order. A
 * fingerprint taken before the copying is the reference: the source must still match it
 * afterwards, and so must the copy. Any failed step returns at once and leaves what was already
 * copied in place.
 */
#include "src/persistence/cloud/archive/cloud_recovered_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::persistence::cloud_archive {
namespace fs = std::filesystem;

namespace {

constexpr const char* kChangedWhileCopying = "Recovery files changed while copying";

LocalCloudError project_failure(const ProjectError& error) {
  return make_local_cloud_error(format_project_error(error));
}

}  // namespace

CloudResult<UnpackedCloudBook> copy_recovered_cloud_book(const fs::path& source, const fs::path& staging,
                                                         const std::string& expected_project_id) {
  // The lambda limits the storage lock to resolving the manifest; the guard is released before the
  // listing and the long copy begin, which is why later changes have to be detected by comparison.
  auto manifest = [&] {
    auto guard = storage_lock();
    return resolve_project_files(source);
  }();
  if (!manifest) return project_failure(manifest.error());
  if (manifest->project_id != expected_project_id)
    return make_local_cloud_error("Recovery book identity changed");
  auto listing = collect_cloud_entries(source, cloud_cache_excluded(*manifest), kCloudExpandedLimit);
  if (!listing) return listing.error();
  // Taken before the book is read and before the first byte is copied, so a change during either
  // shows up in the second fingerprint.
  auto first = local_book_fingerprint(source);
  if (!first) return first.error();
  auto book = read_book_file(source / manifest->book_file);
  if (!book) return project_failure(book.error());
  if (auto fits = companion_book_state(source, *book); !fits) return project_failure(fits.error());

  const fs::path target = staging / kRecoveredFolderName;
  if (auto made = ensure_staging_not_symlink(target); !made) return made.error();
  for (const CloudEntry& entry : *listing) {
    const ChildKind kind = entry.is_dir ? ChildKind::Folder : ChildKind::File;
    auto from = resolve_project_child_path(source, entry.path, kind);
    if (!from) return project_failure(from.error());
    auto to = resolve_project_child_path(target, entry.path, kind);
    if (!to) return project_failure(to.error());
    if (entry.is_dir) {
      if (auto made = ensure_staging_not_symlink(*to); !made) return made.error();
      continue;
    }
    // A file left at this path by an earlier attempt is removed before the new one is written.
    // ENOENT is the ordinary case of nothing being there; another error ends the copy.
    if (::unlink(to->c_str()) != 0 && errno != ENOENT) return make_local_cloud_error(os_error_text(errno));
    if (auto copied = copy_file_streamed_new(*from, *to); !copied)
      return make_local_cloud_error(copied.error());
    auto copied_size = link_metadata(*to);
    if (!copied_size) return make_local_cloud_error(copied_size.error());
    // Compares with the size recorded in the listing: a file listed at 10 bytes that arrives as 12
    // stops the copy here, without waiting for the fingerprints.
    if (!copied_size->has_value() || static_cast<std::uint64_t>((*copied_size)->st_size) != entry.size)
      return make_local_cloud_error(kChangedWhileCopying);
  }
  auto second = local_book_fingerprint(source);
  if (!second) return second.error();
  if (*second != *first) return make_local_cloud_error(kChangedWhileCopying);
  auto copy = local_book_fingerprint(target);
  if (!copy) return copy.error();
  if (*copy != *first) return make_local_cloud_error(kChangedWhileCopying);
  // The manifest and book were parsed from the source, so they describe the target only because
  // its fingerprint has just matched.
  return UnpackedCloudBook{target, std::move(*manifest), std::move(*book)};
}

}  // namespace sorvel::persistence::cloud_archive
