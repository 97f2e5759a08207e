#include "src/persistence/files/lock_probe.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace sorvel::persistence {

std::optional<FileLock> try_lock_existing_file(const std::filesystem::path& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  FileLock lock(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  int locked;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) return std::nullopt;
  // Its holder may have unlinked it and let go in the meantime; then it guards nothing.
  struct stat now {};
  if (::fstat(fd, &now) != 0 || now.st_nlink == 0) return std::nullopt;
  struct stat there {};
  if (::lstat(lock_file.c_str(), &there) != 0 || there.st_ino != now.st_ino || there.st_dev != now.st_dev)
    return std::nullopt;
  return lock;
}

}  // namespace sorvel::persistence
