/*
 * Turns a downloaded archive into a book folder in two stages. The entries are first written to a
 * hidden staging folder, each judged by its name, kind and declared length before its data is
 * read. The unpacked folder is then read as a book and compared with the expected project id, and
 * only a rename gives it its final name. A return before that rename leaves the staging folder to
 * its cleanup object. Limit refusals are kept apart from other errors so that a caller can tell
 * them from a damaged archive.
 */
#include <sys/stat.h>
#include <unicode/uchar.h>

#include <system_error>
#include <unordered_set>

#include "src/archive/zip_reader.hpp"
#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::persistence::cloud_archive {
namespace fs = std::filesystem;

namespace {

// Removes the staging folder whatever the outcome, unless it was renamed into place.
struct StagingCleanup {
  fs::path folder;
  bool keep = false;
  // Runs on every return path. Errors are ignored because a destructor has no way to report them
  // and the caller already has its answer.
  ~StagingCleanup() {
    if (keep) return;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// The entry's file type and permission bits, or none when the archive does not say. The high byte
// of made_by names the system that wrote the entry and decides how the attributes are read: 0x0314
// gives 3, whose mode lies in the upper 16 bits.
std::optional<std::uint32_t> unix_mode(const archive::ZipEntry& entry) {
  if (entry.external_attributes == 0) return std::nullopt;
  const unsigned host = entry.made_by >> 8;
  // These systems store no Unix mode, so one is made up from the directory flag alone: a folder or
  // a regular file.
  if (host == 0 || host == 10 || host == 14)  // MS-DOS, Windows NTFS, VFAT
    return (entry.external_attributes & 0x10) ? 040000u : 0100000u;
  const std::uint32_t upper = entry.external_attributes >> 16;
  if (host == 3) return upper;
  // Other systems are believed when they filled in the upper half; a zero there counts as no
  // statement.
  if (upper != 0) return upper;
  return std::nullopt;
}

CloudStatus unpack_entries(archive::ZipArchive& zip, const fs::path& staging) {
  std::unordered_set<std::string> seen;
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < zip.entries().size(); ++index) {
    const archive::ZipEntry& entry = zip.entries()[index];
    auto openable = zip.open_entry(index);
    // Tested before the result of opening the entry, so an unsupported method gets this sentence
    // and not the reader's.
    if (entry.method != 0 && entry.method != 8)
      return make_local_cloud_error("Cloud archive uses an unsupported compression method.");
    if (!openable) return make_local_cloud_error(openable.error());
    if (!entry.name_is_valid)
      return make_local_cloud_error(
          "Cannot decode Cloud archive entry name: ZIP entry name is not valid UTF-8");
    auto path = validate_cloud_path(entry.name);
    if (!path) return path.error();
    // Names are compared in lower case: "Map.png" and "map.png" would be the same file on a file
    // system that ignores case.
    if (!seen.insert(cloud_lower_case(*path)).second)
      return make_local_cloud_error("Cloud archive has duplicate filenames.");
    if (auto mode = unix_mode(entry)) {
      // Only the type bits count here: mode 0100644 gives 0100000 and passes, while a symbolic
      // link's 0120777 gives 0120000 and is refused. Zero means the mode names no type.
      const std::uint32_t type = *mode & 0170000;
      if (type != 0 && type != 040000 && type != 0100000)
        return make_local_cloud_error("Cloud archive contains symbolic links or special files.");
    }
    // An unsigned sum that overflows comes out smaller than before; without this test it could
    // slip under the limit below.
    if (total + entry.uncompressed_size < total) return make_local_cloud_error("Cloud archive is too large.");
    total += entry.uncompressed_size;
    // Adds up declared sizes, so an archive that is too large is refused before this entry's file
    // is created. The copy below holds each entry to its declared size, which makes the sum
    // binding.
    if (total > kCloudExpandedLimit)
      return make_cloud_limit_error(kArchiveContentsTooLarge,
                                    "Cloud archive expands beyond the 512 MiB limit.");

    const fs::path target = staging / fs::path(*path);
    if (entry.name.ends_with("/")) {
      if (entry.uncompressed_size != 0)
        return make_local_cloud_error("Cloud archive directory contains invalid data.");
      auto made = ensure_staging_not_symlink(target);
      if (!made) return made;
      continue;
    }
    if (!target.has_parent_path()) return make_local_cloud_error("Invalid archive path.");
    // An archive need not list a folder ahead of the files in it, so the parent is prepared for
    // each file too.
    auto parent = ensure_staging_not_symlink(target.parent_path());
    if (!parent) return parent;
    auto file = create_archive_file(target);
    if (!file) return file.error();
    std::uint64_t copied = 0;
    const std::uint64_t declared = entry.uncompressed_size;
    bool too_long = false;
    auto read = zip.read_in_chunks(index, [&](std::string_view chunk) -> Result<void> {
      // Tested before the write: with 10 bytes declared and 8 copied, a chunk of 4 would make 12,
      // so nothing of it reaches the file.
      if (copied + chunk.size() > declared) {
        too_long = true;
        return make_error("Cloud archive file length is invalid.");
      }
      copied += chunk.size();
      auto written = file->write(chunk);
      if (!written) return make_error(written.error().detail);
      return {};
    });
    // The flag comes first so that the answer is this sentence, whatever the reader makes of the
    // callback's error.
    if (too_long) return make_local_cloud_error("Cloud archive file length is invalid.");
    if (!read) return make_local_cloud_error(read.error());
    // The other side of the length check: data that ends early, such as 6 bytes of a declared 10.
    if (copied != declared) return make_local_cloud_error("Cloud archive file length is invalid.");
    // Closed explicitly so that a failure that shows up only on flushing is reported for this
    // entry.
    auto closed = file->flush_and_close();
    if (!closed) return closed;
  }
  return CloudDone{};
}

}  // namespace

// Counts characters, not bytes, so 48 kept characters can take more than 48 bytes and none is cut
// in half. "My/Book: 2" becomes "MyBook 2".
std::string cloud_book_folder_stem(std::string_view name) {
  std::string kept;
  int count = 0;
  for (std::size_t at = 0; at < name.size() && count < 48;) {
    const std::size_t start = at;
    UChar32 c = 0;
    // Moves `at` past the character it read; malformed bytes give a negative value and are
    // skipped, so the loop still advances.
    U8_NEXT(reinterpret_cast<const uint8_t*>(name.data()), at, name.size(), c);
    if (c < 0) continue;
    // Letters and numbers of any script, spaces and hyphens; tabs, line breaks and the like go.
    const bool numeric = (U_GET_GC_MASK(c) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric || c == ' ' || c == '-') {
      kept.append(name.substr(start, at - start));
      ++count;
    }
  }
  // Trimming comes after the counting, so leading spaces use up part of the 48. A name of nothing
  // but spaces falls back like an empty one.
  const auto first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return "Cloud book";
  const auto last = kept.find_last_not_of(' ');
  return kept.substr(first, last - first + 1);
}

CloudResult<UnpackedCloudBook> unpack_cloud_archive(const fs::path& archive_path, const fs::path& destination,
                                                    const std::string& expected_project_id) {
  auto guard = storage_lock();
  auto made = make_folders(destination);
  if (!made) return make_local_cloud_error(made.error());
  auto canonical = canonical_path(destination);
  if (!canonical) return make_local_cloud_error(canonical.error());
  // Lies in the destination itself so that the final rename stays within one folder; a rename to
  // another file system would fail.
  const fs::path staging = *canonical / (".sorvel-cloud-" + new_uuid_v4());
  // Set up before the folder exists, so a half-finished creation is cleared too. It is declared
  // after the lock guard and so destroyed before it: the removal runs while the guard is still
  // held.
  StagingCleanup cleanup{staging};
  auto staged = ensure_staging_not_symlink(staging);
  if (!staged) return staged.error();

  // Opened with no size cap of its own, so that a large file reaches the test below and gets the
  // limit error instead of an open problem.
  auto opened = open_for_reading(archive_path, Links::Follow, UINT64_MAX);
  if (opened.problem != OpenProblem::None)
    return make_local_cloud_error(
        open_problem_text(archive_path, opened.problem, opened.error, FileKind::Asset));
  if (opened.file.size() > kCloudArchiveLimit)
    return make_cloud_limit_error(kArchiveTooLarge, "Cloud archive exceeds the 128 MiB limit.");

  constexpr std::string_view kTooManyEntries = "Cloud archive contains more than 20,000 files and folders.";
  archive::ZipLimits limits;
  // The reader makes room for every declared entry before reading the directory, so a count
  // beyond its cap is refused unread; that too is the cloud's entry limit.
  limits.max_entries = 1'000'000;
  limits.too_many_entries_error = std::string(kTooManyEntries);
  limits.max_entry_size = kCloudExpandedLimit;
  limits.max_total_size = kCloudExpandedLimit;
  limits.max_ratio = 1'000'000;  // declared sizes and the length check bound every entry instead
  limits.max_archive_size = kCloudArchiveLimit;
  // Names, kinds and lengths are judged below, each refusal with its own sentence.
  limits.refuse_unsafe_entries = false;
  limits.exact_sizes = false;
  auto zip = archive::ZipArchive::open_file(archive_path, limits);
  // The reader returns the sentence it was given in the limits, and comparing the text is how its
  // refusal is turned into the cloud's limit error. Both must use the same constant.
  if (!zip && zip.error() == kTooManyEntries)
    return make_cloud_limit_error(kArchiveEntryLimit, std::string(kTooManyEntries));
  if (!zip) return make_local_cloud_error(zip.error());
  // Counts above the cloud's limit but within the reader's cap are caught here, with the same
  // answer.
  if (zip->entries().size() > kCloudEntryLimit)
    return make_cloud_limit_error(kArchiveEntryLimit, std::string(kTooManyEntries));
  auto unpacked = unpack_entries(*zip, staging);
  if (!unpacked) return unpacked.error();

  // The manifest comes first because it names the book and styles files that the next steps read.
  auto manifest = resolve_project_files(staging);
  if (!manifest) return make_local_cloud_error(manifest.error_text());
  auto book = read_book_file(staging / manifest->book_file);
  if (!book) return make_local_cloud_error(book.error_text());
  // Only its success matters; the state it returns is not used.
  auto companion = companion_book_state(staging, *book);
  if (!companion) return make_local_cloud_error(companion.error_text());
  auto styles_present = link_metadata(staging / manifest->styles_file);
  // A folder without a styles file is accepted, but one that is there must be readable.
  if (styles_present && *styles_present) {
    auto styles = read_styles_file(staging / manifest->styles_file);
    if (!styles) return make_local_cloud_error(styles.error_text());
  }
  // A readable book is not enough: it must also be the one the cloud record stands for.
  if (manifest->project_id != expected_project_id)
    return make_local_cloud_error("Downloaded book identity does not match its cloud record.");

  const fs::path final_folder =
      *canonical / (cloud_book_folder_stem(manifest->name) + "-" + new_uuid_v4() + ".bookproj");
  // The listing itself is dropped; the call makes the unpacked folder pass the rules of a cloud
  // listing before it gets its final name.
  auto listed = collect_cloud_entries(staging, false, kCloudExpandedLimit);
  if (!listed) return listed.error();
  std::error_code renamed;
  // Last of all, so a folder with the final name appears only when its contents are complete and
  // checked.
  fs::rename(staging, final_folder, renamed);
  if (renamed) return make_local_cloud_error(os_error_text(renamed.value()));
  cleanup.keep = true;
  return UnpackedCloudBook{final_folder, std::move(*manifest), std::move(*book)};
}

}  // namespace sorvel::persistence::cloud_archive
