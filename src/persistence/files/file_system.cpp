#include "src/persistence/files/file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "json/utf8/lenient_utf8.hpp"
#include "src/persistence/files/path_checks.hpp"

namespace sorvel::persistence {
namespace {
std::atomic<StorageStepHook> step_hook{nullptr};
}

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

// Text of a path for messages; bytes that are not UTF-8 become U+FFFD.
std::string path_display_text(const fs::path& path) { return json::lenient_utf8(path.native()); }

Result<std::optional<struct stat>> link_metadata(const fs::path& named) {
  if (auto checked = refuse_nul(named); !checked) return std::move(checked).take_error();
  // lstat resolves a link named with a trailing "/" or "/."; the entry itself is what is asked for.
  const fs::path path = entry_named_by(named);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return std::optional<struct stat>(info);
  if (errno == ENOENT) return std::optional<struct stat>();
  return make_error(os_error_text(errno));
}

Result<std::optional<struct stat>> followed_metadata(const fs::path& path) {
  if (auto checked = refuse_nul(path); !checked) return std::move(checked).take_error();
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return std::optional<struct stat>(info);
  if (errno == ENOENT) return std::optional<struct stat>();
  return make_error(os_error_text(errno));
}

fs::path without_trailing_separators(const fs::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

fs::path entry_named_by(const fs::path& path) {
  std::string text = path.native();
  while (true) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.size() < 2 || !text.ends_with("/.")) break;
    text.pop_back();
  }
  return fs::path(text);
}

std::optional<fs::path> parent_of(const fs::path& path) {
  fs::path trimmed = without_trailing_separators(path);
  if (trimmed.empty() || trimmed == trimmed.root_path()) return std::nullopt;
  fs::path parent = trimmed.parent_path();
  // "a//b" has the parent "a/" in std::filesystem; keep the form without separators at the end.
  return without_trailing_separators(parent);
}

std::string last_component(const fs::path& path) {
  fs::path trimmed = without_trailing_separators(path);
  if (trimmed == trimmed.root_path()) return {};
  return trimmed.filename().native();
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error_text(errno));
    }
    if (written == 0) return make_error("failed to write whole buffer");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Result<void> sync_folder(const fs::path& folder) {
  const fs::path target = folder.empty() ? fs::path(".") : folder;
  int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return make_error(os_error_text(errno));
  int result = ::fsync(fd);
  int error = errno;
  ::close(fd);
  // A file system that cannot flush folders (EINVAL) has nothing more to offer.
  if (result != 0 && error != EINVAL) return make_error(os_error_text(error));
  return {};
}

Result<fs::path> canonical_path(const fs::path& path) {
  if (auto checked = refuse_nul(path); !checked) return std::move(checked).take_error();
  char* resolved = ::realpath(path.empty() ? "" : path.c_str(), nullptr);
  if (resolved == nullptr) return make_error(os_error_text(errno));
  fs::path result(resolved);
  std::free(resolved);
  return result;
}

void set_storage_step_hook(StorageStepHook hook) { step_hook.store(hook, std::memory_order_relaxed); }

void storage_step(const char* step) {
  if (StorageStepHook hook = step_hook.load(std::memory_order_relaxed)) hook(step);
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

Result<FileLock> lock_file_exclusively(const fs::path& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return make_error(os_error_text(errno));
  FileLock lock(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return make_error(os_error_text(errno));
  }
  return lock;
}

}  // namespace sorvel::persistence
