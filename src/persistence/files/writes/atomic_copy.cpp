/*
 * Copies files and writes new ones through raw descriptors, reporting success only after the
 * contents were flushed and the descriptor closed. Two of the writers leave a part-written target
 * to their caller, one removes its own, and the atomic copy works under a temporary name that it
 * renames at the end. Each target is opened so that an existing name fails the call. From then on
 * the first error is kept in one outcome, later steps are skipped, and the descriptor is closed on
 * either path.
 */
#include "src/persistence/files/writes/atomic_copy.hpp"

#include <sys/stat.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

// Streams the whole file, whatever its size: an author's recording or picture may pass any cap.
Result<void> copy_bytes(const OpenFile& from, int to) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(from.fd(), buffer.data(), buffer.size());
    if (got < 0) {
      // A signal arriving before any byte was read is no failure; the same read is tried again.
      if (errno == EINTR) continue;
      return make_error(os_error_text(errno));
    }
    if (got == 0) return {};
    if (auto written = write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        !written)
      return written;
  }
}

// Writes the block at the file's position, or moves past it when it holds only zeros.
Result<void> write_or_skip(int to, std::string_view block) {
  // Skipping works only because the target is new: nothing lies under the gap, so it reads back as
  // zeros. One nonzero byte makes the whole block be written.
  if (block.find_first_not_of('\0') != std::string_view::npos) return write_all(to, block);
  if (::lseek(to, static_cast<off_t>(block.size()), SEEK_CUR) < 0) return make_error(os_error_text(errno));
  return {};
}

}  // namespace

Result<void> copy_file_streamed_new(const fs::path& source, const fs::path& target, CopyAttributes attributes) {
  if (auto checked = refuse_nul(source); !checked) return checked;
  if (auto checked = refuse_nul(target); !checked) return checked;
  OpenOutcome opened = open_for_reading(source, Links::Refuse, std::numeric_limits<std::uint64_t>::max());
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(source, opened.problem, opened.error, FileKind::Asset));
  // O_EXCL makes the creation fail on any existing name, a dangling link included. The mode 0666
  // is reduced by the process's umask.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  std::vector<char> block(64 * 1024);
  std::uint64_t copied = 0;
  Result<void> outcome{};
  for (;;) {
    const ssize_t got = ::read(opened.file.fd(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      outcome = make_error(os_error_text(errno));
      break;
    }
    if (got == 0) break;
    // Skipped blocks count too, as this total becomes the file's length. With 64 KiB of data
    // followed by 64 KiB of zeros, the file is 65536 bytes long after the loop, and the truncation
    // below extends it to 131072.
    copied += static_cast<std::uint64_t>(got);
    outcome = write_or_skip(fd, std::string_view(block.data(), static_cast<std::size_t>(got)));
    if (!outcome) break;
  }
  // Holes at the end give the file no length of their own.
  if (outcome && ::ftruncate(fd, static_cast<off_t>(copied)) != 0) outcome = make_error(os_error_text(errno));
  // Attributes come after the last write and the truncation, since either would set the
  // modification time anew, and before the flush, so that it covers them.
  if (outcome && attributes != CopyAttributes::None) {
    // Failures are passed over: the contents are what the copy is for.
    struct stat from {};
    if (::fstat(opened.file.fd(), &from) == 0) {
      (void)::fchmod(fd, from.st_mode & 07777);
      if (attributes == CopyAttributes::ModeAndTimes) {
        const struct timespec times[2] = {from.st_atim, from.st_mtim};
        (void)::futimens(fd, times);
      }
    }
  }
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  // The close stands first in the condition so that it runs after a failure as well; its own error
  // counts only when nothing failed earlier.
  if (::close(fd) != 0 && outcome) outcome = make_error(os_error_text(errno));
  return outcome;
}

Result<void> write_new_file_streamed(const fs::path& target,
                                     const std::function<Result<void>(const ChunkWriter& write)>& fill) {
  if (auto checked = refuse_nul(target); !checked) return checked;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  // The writer holds only the descriptor number, which is closed below, so `fill` must not keep
  // the writer for use after it returns.
  Result<void> outcome = fill([fd](std::string_view bytes) { return write_all(fd, bytes); });
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  if (::close(fd) != 0 && outcome) outcome = make_error(os_error_text(errno));
  return outcome;
}

Result<void> write_new_file_flushed(const fs::path& target, std::string_view bytes) {
  if (auto checked = refuse_nul(target); !checked) return checked;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  storage_step("new-file:created");
  Result<void> outcome = write_all(fd, bytes);
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  if (::close(fd) != 0 && outcome) outcome = make_error(os_error_text(errno));
  // Reached only when the exclusive open above succeeded, so the name removed is the one this call
  // created, never an earlier file.
  if (!outcome) ::unlink(target.c_str());
  return outcome;
}

Result<void> copy_file_atomically(const fs::path& source, const fs::path& destination, FileKind kind,
                                  Links source_links) {
  if (auto checked = refuse_nul(source); !checked) return checked;
  if (auto checked = refuse_nul(destination); !checked) return checked;
  // Taken before the recovery check and held until return, so the check and the rename happen
  // under one hold of the lock.
  StorageGuard guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(destination); !gate) return gate;
  auto parent = parent_of(destination);
  if (!parent) return make_error("Missing destination folder");

  OpenOutcome opened = open_for_reading(source, source_links, std::numeric_limits<std::uint64_t>::max());
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(source, opened.problem, opened.error, kind));

  // The temporary lies in the destination's own folder because a rename cannot cross file systems.
  const fs::path temporary = write_temporary_in(*parent);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  storage_step("copy:created");
  Result<void> outcome = copy_bytes(opened.file, fd);
  if (outcome) storage_step("copy:written");
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  if (::close(fd) != 0 && outcome) outcome = make_error(os_error_text(errno));
  // Contents are flushed and the descriptor closed before the name appears. A destination that
  // turned up during the copy makes this step fail instead of being replaced.
  if (outcome && rename_without_replacing(temporary, destination) != 0)
    outcome = make_error(os_error_text(errno));
  if (!outcome) {
    ::unlink(temporary.c_str());
    return outcome;
  }
  storage_step("copy:renamed");
  // The rename is the commit point; a failed folder flush after it does not undo the copy.
  (void)sync_folder(parent->empty() ? fs::path(".") : *parent);
  return {};
}

}  // namespace sorvel::persistence
