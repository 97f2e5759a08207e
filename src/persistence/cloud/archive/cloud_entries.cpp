/*
 * Lists a book folder for the cloud and holds the path rules, hashing and file handling that go
 * with it. A listing walks the tree depth first, puts each relative path through
 * validate_cloud_path, counts sizes and entries against the limits, then sorts the result and
 * refuses names that differ only by case. One refused entry fails the whole listing, so callers
 * get a complete list or an error. ArchiveFile owns the descriptor of a new archive and closes it
 * on destruction unless flush_and_close has already done so.
 */
#include "src/persistence/cloud/archive/cloud_entries.hpp"

#include <openssl/evp.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <unordered_set>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/new_files.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::persistence::cloud_archive {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnsafePath = "Cloud archive contains an unsafe path.";
constexpr std::string_view kPendingTransaction =
    "Finish saving or reopen this book before syncing its pending transaction.";

bool is_valid_utf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // Only measures, with no destination buffer. ICU therefore reports a buffer overflow for valid
  // text that is not empty, and that counts as success here; malformed bytes give a different
  // error.
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

// The code point at `at` (valid UTF-8 assumed; a bad byte reads as itself).
char32_t code_point(std::string_view text, std::size_t& at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  // The lead byte tells how many continuation bytes follow, each adding six bits. For C3 A9, extra
  // is 1, the lead leaves 3, and 3 << 6 | 0x29 gives U+00E9.
  int extra = byte < 0x80 ? 0 : byte < 0xe0 ? 1 : byte < 0xf0 ? 2 : 3;
  char32_t value = extra == 0   ? byte
                   : extra == 1 ? (byte & 0x1f)
                   : extra == 2 ? (byte & 0x0f)
                                : (byte & 0x07);
  ++at;
  for (; extra > 0 && at < text.size(); --extra, ++at) value = (value << 6) | (text[at] & 0x3f);
  return value;
}

// Refuses names that Windows cannot store or that would step out of the folder. The length limit
// counts bytes, not characters. Slashes and backslashes are not looked for, because
// validate_cloud_path has dealt with them before it calls this.
bool unsafe_component(std::string_view part) {
  if (part.empty() || part == "." || part == ".." || part.size() > 255) return true;
  if (part.back() == ' ' || part.back() == '.') return true;
  for (std::size_t at = 0; at < part.size();) {
    const char32_t c = code_point(part, at);
    // Tested on code points, not bytes: the letter U+00C0 is stored as C3 80, and a byte test
    // would take its second byte for a control character.
    if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) return true;
    if (c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"') return true;
  }
  // Windows reserves device names whatever their case or extension, so only the part before the
  // first period counts. "con.tar.gz" gives "CON" and is refused, while "console.txt" and "COM10"
  // pass.
  std::string stem(part.substr(0, part.find('.')));
  for (auto& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
      stem[3] <= '9')
    return true;
  return false;
}

// Matches a path component at any depth, in exact case. The last two tests are prefixes, so names
// with any ending after them match as well.
bool pending_marker(std::string_view part) {
  static constexpr std::array<std::string_view, 5> kMarkers = {
      ".branch-recovery.json", ".drafts-transaction.json", ".world-entry-merge-recovery.json",
      ".session-suggestions-transaction", ".derived-editions-transaction.json"};
  return std::find(kMarkers.begin(), kMarkers.end(), part) != kMarkers.end() ||
         part.starts_with(".branch-accept-") || part.starts_with(".sorvel-write-");
}

std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// State of one listing, shared by the whole recursion: total and entries run across all folders,
// so the limits hold for the tree and not for each folder. The entries are unsorted until
// collect_cloud_entries orders them.
struct Walk {
  fs::path root;
  bool exclude_cache = false;
  std::optional<std::uint64_t> size_limit;
  std::uint64_t total = 0;
  std::vector<CloudEntry> entries;

  CloudStatus visit(const fs::path& folder, const std::string& prefix) {
    auto items = list_folder_strictly(folder);
    if (!items) return make_local_cloud_error(items.error());
    for (const auto& item : *items) {
      const std::string relative = prefix.empty() ? item.name : prefix + "/" + item.name;
      if (!is_valid_utf8(relative)) return make_local_cloud_error("A project filename is not valid Unicode.");
      auto valid = validate_cloud_path(relative);
      if (!valid) return valid.error();
      if (item.type == EntryType::Link || item.type == EntryType::Other)
        return make_local_cloud_error("Cloud sync cannot include symbolic links or special files.");
      const bool is_dir = item.type == EntryType::Folder;
      // Only a folder named exactly "cache" at the top is skipped, before its size or contents
      // count; "notes/cache" and a plain file called "cache" are kept.
      if (exclude_cache && is_dir && relative == "cache") continue;
      const std::uint64_t size = is_dir ? 0 : item.size;
      // Unsigned addition wraps on overflow, so a smaller sum means the sizes no longer fit. This
      // matters most when no size limit is given.
      if (total + size < total) return make_local_cloud_error("Book is too large for cloud sync.");
      total += size;
      if (size_limit && total > *size_limit)
        return make_cloud_limit_error(
            kArchiveContentsTooLarge,
            "The book files exceed the 512 MiB cloud limit. Your book is still saved on this device.");
      // Checked before the push, so 20,000 entries pass and the next one fails. Folders count as
      // well as files.
      if (entries.size() >= kCloudEntryLimit)
        return make_cloud_limit_error(
            kArchiveEntryLimit,
            "The book contains more than 20,000 files and folders, the cloud limit. "
            "Your book is still saved on this device.");
      entries.push_back(CloudEntry{relative, size, nanoseconds(item.modified), is_dir});
      if (is_dir) {
        // The recursion ends by the path rules at the latest: an entry below a folder 32 levels
        // deep has 33 parts and is refused.
        auto inner = visit(folder / item.name, relative);
        if (!inner) return inner;
      }
    }
    return CloudDone{};
  }
};

}  // namespace

LocalCloudError make_local_cloud_error(std::string detail) {
  return LocalCloudError{std::string(cloud_sync::kLocalCloudError), std::move(detail)};
}

LocalCloudError make_cloud_limit_error(std::string_view code, std::string detail) {
  return LocalCloudError{std::string(code), std::move(detail)};
}

cloud_sync::CloudError local_error_to_cloud_error(const LocalCloudError& error) {
  cloud_sync::CloudError out{error.code, error.detail, std::nullopt, std::nullopt};
  if (error.code == kArchiveTooLarge || error.code == kArchiveEntryLimit ||
      error.code == kArchiveContentsTooLarge)
    out.status = 413;
  return out;
}

CloudResult<std::string> validate_cloud_path(std::string_view path) {
  // Just one trailing slash is dropped. "a/b/" becomes "a/b", but "a//" still ends in an empty
  // part and "/a" starts with one, so both are refused below.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path.size() > 2048 || path.find('\\') != std::string_view::npos)
    return make_local_cloud_error(std::string(kUnsafePath));
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto slash = path.find('/', start);
    parts.push_back(
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() > 32) return make_local_cloud_error(std::string(kUnsafePath));
  for (auto part : parts) {
    if (unsafe_component(part)) return make_local_cloud_error(std::string(kUnsafePath));
    // Has its own message because the path is well formed and the user can clear the state by
    // saving or reopening the book.
    if (pending_marker(part)) return make_local_cloud_error(std::string(kPendingTransaction));
  }
  return std::string(path);
}

std::string cloud_lower_case(std::string_view text) {
  std::string out;
  // The root locale keeps the result independent of the device's language; under Turkish rules "I"
  // would become a dotless i, and name conflicts would differ between devices.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

CloudResult<std::vector<CloudEntry>> collect_cloud_entries(const fs::path& root, bool exclude_cache,
                                                           std::optional<std::uint64_t> size_limit) {
  Walk walk{root, exclude_cache, size_limit, 0, {}};
  auto visited = walk.visit(root, "");
  if (!visited) return visited.error();
  // The order depends on the paths alone, not on how the file system returns them, so two listings
  // can be compared entry by entry. A folder also comes before its contents, since its path is a
  // prefix of theirs.
  std::sort(walk.entries.begin(), walk.entries.end(),
            [](const CloudEntry& a, const CloudEntry& b) { return a.path < b.path; });
  // "Notes.md" and "notes.md" share one key, so the second insertion fails. Such a pair cannot
  // coexist on a file system that ignores case.
  std::unordered_set<std::string> lowered;
  lowered.reserve(walk.entries.size());
  for (const auto& entry : walk.entries)
    if (!lowered.insert(cloud_lower_case(entry.path)).second)
      return make_local_cloud_error("Project contains filenames that conflict on another device.");
  return std::move(walk.entries);
}

bool cloud_cache_excluded(const model::ProjectManifest& manifest) {
  for (const auto* path :
       {&manifest.book_file, &manifest.styles_file, &manifest.assets_dir, &manifest.exports_dir})
    if (*path == "cache" || path->starts_with("cache/")) return false;
  return true;
}

CloudResult<std::vector<CloudEntry>> collect_series_world_media(const fs::path& folder,
                                                                std::optional<std::uint64_t> size_limit) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    // Only a missing folder counts as empty. Other failures, such as denied access, must be
    // reported, or the media would silently be left out.
    if (errno == ENOENT) return std::vector<CloudEntry>{};
    return make_local_cloud_error("The series World media folder is unavailable.");
  }
  if (!S_ISDIR(info.st_mode)) return make_local_cloud_error("The series World media folder is unavailable.");
  return collect_cloud_entries(folder, false, size_limit);
}

CloudResult<fs::path> resolve_listed_file(const fs::path& folder, const std::string& path) {
  auto resolved = resolve_project_child_path(folder, path, ChildKind::File);
  if (!resolved) return make_local_cloud_error(format_project_error(resolved.error()));
  return *resolved;
}

CloudResult<std::string> hash_file_sha256_hex(const fs::path& path) {
  // Links are followed; anything but a regular file is refused unopened (a pipe would never end).
  auto opened = open_for_reading(path, Links::Follow, UINT64_MAX);
  if (opened.problem != OpenProblem::None)
    return make_local_cloud_error(open_problem_text(path, opened.problem, opened.error, FileKind::Asset));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
  std::string buffer(65536, '\0');
  for (;;) {
    const ssize_t got = ::read(opened.file.fd(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return make_local_cloud_error(os_error_text(errno));
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
  }
  unsigned char digest[32];
  EVP_DigestFinal_ex(context.get(), digest, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // High four bits first: 0xAF adds "a", then "f", giving 64 characters for the 32 bytes.
  for (unsigned char byte : digest) hex += kHex[byte >> 4], hex += kHex[byte & 15];
  return hex;
}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

CloudStatus ArchiveFile::write(std::string_view bytes) {
  auto written = write_all(fd_, bytes);
  if (!written) return make_local_cloud_error(written.error());
  return CloudDone{};
}

// Writes at a fixed offset without moving the file position. A partial write continues where it
// stopped: if 60 of 100 bytes go in at offset 40, the other 40 follow at offset 100.
CloudStatus ArchiveFile::write_at(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return make_local_cloud_error(os_error_text(errno));
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return CloudDone{};
}

CloudStatus ArchiveFile::flush_and_close() {
  if (::fsync(fd_) != 0) return make_local_cloud_error(os_error_text(errno));
  // Given up before the close, so the destructor cannot close the same number again, even when
  // close fails. If fsync fails, the descriptor is still held and the destructor closes it.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return make_local_cloud_error(os_error_text(errno));
  return CloudDone{};
}

CloudResult<ArchiveFile> create_archive_file(const fs::path& path) {
  auto fd = create_new_file(path);
  if (!fd) return make_local_cloud_error(fd.error());
  return ArchiveFile(*fd);
}

CloudStatus ensure_staging_not_symlink(const fs::path& folder) {
  // Made with its missing parents, then looked at without following links: a link there is refused.
  auto made = make_folders(folder);
  // Looked up before the result of make_folders is checked, so a link gets its specific message
  // even when making the folders failed.
  auto info = link_metadata(folder);
  if (info && *info && S_ISLNK((*info)->st_mode))
    return make_local_cloud_error("Cloud staging folder cannot be a symbolic link.");
  if (!made) return make_local_cloud_error(made.error());
  if (!info) return make_local_cloud_error(info.error());
  if (!*info || !S_ISDIR((*info)->st_mode)) return make_local_cloud_error(os_error_text(ENOTDIR));
  return CloudDone{};
}

}  // namespace sorvel::persistence::cloud_archive
