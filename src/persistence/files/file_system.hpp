// Small POSIX helpers shared by the storage code: error texts, link-level metadata,
// folder flushes, and the crash-test hook. Files are opened through file_reads.hpp.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

// The system's sentence for an errno value, followed by " (os error N)".
std::string os_error_text(int error_number);

// A path as text for messages; bytes that are not UTF-8 become U+FFFD.
std::string path_display_text(const fs::path& path);

// Link-level metadata (lstat) of the entry, trailing separators ignored: none when it does not
// exist (ENOENT), else the metadata, else the system's error text.
Result<std::optional<struct stat>> link_metadata(const fs::path& path);

// Metadata following links (stat), with the same three answers.
Result<std::optional<struct stat>> followed_metadata(const fs::path& path);

// The path without trailing separators ("a/b/" -> "a/b"); the root stays "/".
fs::path without_trailing_separators(const fs::path& path);
// The entry a path ends at, without trailing separators and "." components ("a/b/./" -> "a/b"):
// a look that must not follow a link at the end sees the link itself, not what "link/." reaches.
fs::path entry_named_by(const fs::path& path);

// The parent as a path operation sees it: none for the empty path and for the root;
// a bare name has the empty parent (the current folder).
std::optional<fs::path> parent_of(const fs::path& path);

// The last component, ignoring trailing separators; empty for the root and the empty path.
std::string last_component(const fs::path& path);

// Writes every byte to an open descriptor, retrying interrupted writes.
Result<void> write_all(int fd, std::string_view bytes);

// Flushes a folder's entries to the device, so that a rename in it survives a power cut.
Result<void> sync_folder(const fs::path& folder);

// Canonical form (realpath), or the system's error text.
Result<fs::path> canonical_path(const fs::path& path);

// An exclusive advisory lock on a lock file of its own (created when missing, never followed
// through a link), held until the handle goes: it orders changes of a per-user file between
// processes, as the storage lock orders them within one.
class [[nodiscard]] FileLock {
 public:
  explicit FileLock(int fd) noexcept : fd_(fd) {}
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  int fd_;
};
Result<FileLock> lock_file_exclusively(const fs::path& lock_file);

// Crash tests install a hook that is called at every step that changes the disk; the hook
// may end the process there. In the program the hook is empty and costs one load.
using StorageStepHook = void (*)(const char* step);
void set_storage_step_hook(StorageStepHook hook);
void storage_step(const char* step);

}  // namespace sorvel::persistence
