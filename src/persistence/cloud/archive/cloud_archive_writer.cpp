/*
 * Packs a book folder into one zip archive and returns the loaded manifest with the archive's
 * SHA-256 and size. The folder is listed, the listed entries and then the series sources are
 * streamed through a ZipStream, and the folder is listed again before the result is hashed. The
 * storage lock is taken before the first check and held until the return. Failures come back as a
 * LocalCloudError.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/cloud/archive/cloud_series_entries.hpp"
#include "src/persistence/cloud/archive/zip_stream.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::persistence::cloud_archive {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kChanged = "Project changed while preparing cloud sync. Try again.";

CloudStatus copy_file_into(ZipStream& zip, const fs::path& file, const CloudEntry& entry) {
  auto opened = open_for_reading(file, Links::Refuse, UINT64_MAX);
  if (opened.problem == OpenProblem::Link || opened.problem == OpenProblem::NotRegular)
    return make_local_cloud_error(std::string(kChanged));
  if (opened.problem != OpenProblem::None)
    return make_local_cloud_error(open_problem_text(file, opened.problem, opened.error, FileKind::Asset));
  auto begun = zip.begin_file(entry.path);
  if (!begun) return begun;
  std::string buffer(1 << 16, '\0');
  std::uint64_t copied = 0;
  // Asks for up to one byte beyond the listed size so that growth is noticed. With a listed size
  // of 10, a grown file can yield 11 bytes and fails the check after the loop; an unchanged one
  // yields 10, then 0 at its end. A shortened file fails the same check.
  while (copied <= entry.size) {
    const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), entry.size + 1 - copied);
    const ssize_t got = ::read(opened.file.fd(), buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return make_local_cloud_error(os_error_text(errno));
    if (got == 0) break;
    copied += static_cast<std::uint64_t>(got);
    auto written = zip.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (!written) return written;
  }
  if (copied != entry.size) return make_local_cloud_error(std::string(kChanged));
  return zip.end_file();
}

}  // namespace

CloudResult<CloudArchiveInfo> write_cloud_archive(const fs::path& project_folder,
                                                  const fs::path& archive_path) {
  auto guard = storage_lock();
  // Inspected before canonical_path resolves links, since afterwards a linked project folder could
  // not be told from the original.
  auto info = link_metadata(project_folder);
  if (!info) return make_local_cloud_error(info.error());
  if (!*info) return make_local_cloud_error(os_error_text(ENOENT));
  if (S_ISLNK((*info)->st_mode))
    return make_local_cloud_error("Choose the original project folder, not a symbolic link.");
  auto canonical = canonical_path(project_folder);
  if (!canonical) return make_local_cloud_error(canonical.error());
  const fs::path folder = *canonical;
  if (folder.extension() != ".bookproj")
    return make_local_cloud_error("Cloud sync requires a Sorvel .bookproj folder.");

  auto manifest = resolve_project_files(folder);
  if (!manifest) return make_local_cloud_error(manifest.error_text());
  const bool exclude_cache = cloud_cache_excluded(*manifest);
  auto first = collect_cloud_entries(folder, exclude_cache, kCloudExpandedLimit);
  if (!first) return first.error();
  // The series check gets a copy, because first must stay exactly as listed for the comparison
  // with the second listing.
  std::vector<CloudEntry> entries = *first;
  auto package = check_series_package_entries(folder, entries);
  if (!package) return package.error();
  auto loaded = load_project(folder);
  if (!loaded) return make_local_cloud_error(loaded.error_text());

  // Created only after listing and loading succeed, so a book that fails those leaves no new file.
  // The path must lie outside the listed contents, or the archive itself turns up in the second
  // listing and the comparison fails.
  auto file = create_archive_file(archive_path);
  if (!file) return file.error();
  ZipStream zip(std::move(*file), archive::zip_time_now());
  for (const auto& entry : entries) {
    if (entry.is_dir) {
      if (auto added = zip.add_folder(entry.path); !added) return added.error();
      continue;
    }
    auto file = resolve_listed_file(folder, entry.path);
    if (!file) return file.error();
    if (auto added = copy_file_into(zip, *file, entry); !added) return added.error();
  }
  // The book's series membership and shared World follow its own entries, under one marker folder.
  if (*package) {
    for (const auto& [name, source] : **package) {
      if (auto begun = zip.begin_file(series_archive_path(**package, name)); !begun) return begun.error();
      // The callback can return only an error text, which would lose the code of a zip error. The
      // full error is kept here and checked before the writer's own result.
      std::optional<LocalCloudError> zip_failure;
      auto put_piece = [&](std::string_view piece) -> Result<void> {
        auto put = zip.write(piece);
        if (put) return {};
        zip_failure = put.error();
        return make_error(put.error().detail);
      };
      auto written = cloud_series::write_series_source_to_archive(put_piece, source);
      if (zip_failure) return *zip_failure;
      if (!written) return make_local_cloud_error(written.error());
      if (auto ended = zip.end_file(); !ended) return ended.error();
    }
  }
  auto size = zip.finish();
  if (!size) return size.error();
  if (*size > kCloudArchiveLimit)
    return make_cloud_limit_error(
        kArchiveTooLarge,
        "The compressed book exceeds the 128 MiB cloud limit. Your book is still saved on this device.");
  // Sizes and modified times are compared too, so a file rewritten at the same length during the
  // copy is still caught.
  auto second = collect_cloud_entries(folder, exclude_cache, kCloudExpandedLimit);
  if (!second) return second.error();
  if (*second != *first) return make_local_cloud_error(std::string(kChanged));
  // Read back from the path, so the zip must be finished first.
  auto sha = hash_file_sha256_hex(archive_path);
  if (!sha) return sha.error();
  return CloudArchiveInfo{loaded->manifest, std::move(*sha), *size};
}

}  // namespace sorvel::persistence::cloud_archive
