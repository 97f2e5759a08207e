/*
 * Opens the path, checks through the open descriptor that it is a regular file, and only then
 * empties and rewrites it, with one outcome carrying the first error to the end.
 */
#include "src/persistence/files/writes/plain_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"

namespace sorvel::persistence {

Result<void> write_file_plainly(const std::filesystem::path& path, std::string_view bytes, PlainFlush flush,
                                unsigned create_mode) {
  if (auto checked = refuse_nul(path); !checked) return checked;
  // Not truncated on open: a FIFO or device at the path is turned away before anything happens.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(create_mode));
  if (fd < 0) return make_error(os_error_text(errno));
  struct stat info {};
  Result<void> outcome;
  if (::fstat(fd, &info) != 0)
    outcome = make_error(os_error_text(errno));
  else if (!S_ISREG(info.st_mode))
    outcome = make_error("Not a regular file");
  else if (::ftruncate(fd, 0) != 0)
    outcome = make_error(os_error_text(errno));
  else
    outcome = write_all(fd, bytes);
  // Skipped after an earlier failure, which would otherwise be overwritten here.
  if (outcome && flush == PlainFlush::ToDisk && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  // The close stands first in the condition so that the descriptor is released on every outcome;
  // its own error counts only when nothing failed before it.
  if (::close(fd) != 0 && outcome) outcome = make_error(os_error_text(errno));
  return outcome;
}

}  // namespace sorvel::persistence
