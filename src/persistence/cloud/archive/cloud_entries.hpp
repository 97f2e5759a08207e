// The one listing of a book folder that every cloud operation uses, with its path rules and
// limits, the small file helpers of the cloud archive and `LocalCloudError`, the error of the
// cloud file operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "src/cloud/cloud_records.hpp"

namespace sorvel::persistence::cloud_archive {

inline constexpr std::uint64_t kCloudEntryLimit = 20'000;
inline constexpr std::uint64_t kCloudExpandedLimit = 536'870'912;  // 512 MiB
inline constexpr std::uint64_t kCloudArchiveLimit = 134'217'728;   // 128 MiB

inline constexpr std::string_view kArchiveTooLarge = "archive_too_large";
inline constexpr std::string_view kArchiveEntryLimit = "archive_entry_limit";
inline constexpr std::string_view kArchiveContentsTooLarge = "archive_contents_too_large";

struct LocalCloudError {
  std::string code;
  std::string detail;
};

LocalCloudError make_local_cloud_error(std::string detail);
LocalCloudError make_cloud_limit_error(std::string_view code, std::string detail);
// The command's error: code and detail copied, status 413 for the three limit codes.
cloud_sync::CloudError local_error_to_cloud_error(const LocalCloudError& error);

struct CloudDone {};

// A value or the local error of a cloud file operation.
template <class T>
using CloudResult = cloud_sync::CloudValueOr<T, LocalCloudError>;
using CloudStatus = CloudResult<CloudDone>;

struct CloudEntry {
  std::string path;  // relative, "/" separators, no trailing slash
  std::uint64_t size = 0;
  std::optional<std::int64_t> modified;  // nanoseconds since the epoch
  bool is_dir = false;
  bool operator==(const CloudEntry&) const = default;
};

// The path without one trailing "/" when it may name an archive entry.
CloudResult<std::string> validate_cloud_path(std::string_view path);

// Full Unicode lower-case mapping of UTF-8 text.
std::string cloud_lower_case(std::string_view text);

// Every file and folder below `root`, links refused, sorted by path in byte order.
CloudResult<std::vector<CloudEntry>> collect_cloud_entries(const std::filesystem::path& root,
                                                           bool exclude_cache,
                                                           std::optional<std::uint64_t> size_limit);

// True unless the manifest keeps one of its own files under the top-level "cache" folder.
bool cloud_cache_excluded(const model::ProjectManifest& manifest);

// The entries of a series World's media folder: none when nothing is there; "The series World
// media folder is unavailable." when it cannot be inspected, is no folder or is a link.
CloudResult<std::vector<CloudEntry>> collect_series_world_media(const std::filesystem::path& folder,
                                                                std::optional<std::uint64_t> size_limit);

// A listed file joined under its folder only when the path stays inside it without passing
// through a link, so that a folder swapped for a link after the listing is never read.
CloudResult<std::filesystem::path> resolve_listed_file(const std::filesystem::path& folder,
                                                       const std::string& path);

// The lower-case hex SHA-256 of a regular file (links followed), read in 64 KiB pieces.
CloudResult<std::string> hash_file_sha256_hex(const std::filesystem::path& path);

// A new file for writing, owner-only; refused when anything exists at the path.
class ArchiveFile {
 public:
  ArchiveFile() = default;
  explicit ArchiveFile(int fd) : fd_(fd) {}
  ArchiveFile(ArchiveFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ArchiveFile& operator=(ArchiveFile&& other) noexcept;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile();
  int fd() const { return fd_; }
  CloudStatus write(std::string_view bytes);
  CloudStatus write_at(std::uint64_t offset, std::string_view bytes);
  CloudStatus flush_and_close();

 private:
  int fd_ = -1;
};
CloudResult<ArchiveFile> create_archive_file(const std::filesystem::path& path);

// Creates the folder and its missing parents, then refuses it when it is a link.
CloudStatus ensure_staging_not_symlink(const std::filesystem::path& folder);

}  // namespace sorvel::persistence::cloud_archive
