#include "src/persistence/files/writes/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/new_files.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

// The regular file the write replaces, if any: its mode and owner pass to the new content.
std::optional<struct stat> replaced_file(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info;
}

// Gives the temporary the replaced file's owner where the system allows it (as root, or a group
// the writer belongs to), then its mode. A set-id bit survives only with the owner it belongs to.
void keep_mode_and_owner(int fd, const struct stat& old) {
  mode_t mode = old.st_mode & 07777;
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) mode &= 0777;
  }
  (void)::fchmod(fd, mode);
}

// The umask without setting it (umask() changes it for every thread while it is read); 022
// when the system does not tell.
mode_t current_umask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return 022;
  mode_t mask = 022;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = mode_t(value & 0777);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

}  // namespace

void keep_mode_and_owner_of(int fd, const fs::path& replaced) {
  if (const std::optional<struct stat> old = replaced_file(replaced)) keep_mode_and_owner(fd, *old);
}

void give_mode_of_replaced_or_new(int fd, const fs::path& replaced) {
  if (const std::optional<struct stat> old = replaced_file(replaced))
    keep_mode_and_owner(fd, *old);
  else
    (void)::fchmod(fd, 0666 & ~current_umask());
}

bool is_write_temporary_name(std::string_view name) {
  if (!name.starts_with(kWriteTemporaryPrefix) || !name.ends_with(kWriteTemporarySuffix)) return false;
  const std::string_view middle =
      name.substr(kWriteTemporaryPrefix.size(),
                  name.size() - kWriteTemporaryPrefix.size() - kWriteTemporarySuffix.size());
  return is_uuid(middle);
}

fs::path write_temporary_in(const fs::path& folder) {
  const fs::path base = folder.empty() ? fs::path(".") : folder;
  return base / (std::string(kWriteTemporaryPrefix) + new_uuid_v4() + std::string(kWriteTemporarySuffix));
}

int rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without the flag: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

Result<StagedReplace> begin_staged(const fs::path& path, bool replace) {
  if (auto checked = refuse_nul(path); !checked) return std::move(checked).take_error();
  StorageGuard guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(path); !gate) return std::move(gate).take_error();
  auto parent = parent_of(path);
  if (!parent) return make_error("Missing destination folder");
  StagedReplace staged;
  staged.path_ = path;
  staged.folder_ = parent->empty() ? fs::path(".") : *parent;
  staged.temporary_ = write_temporary_in(staged.folder_);
  staged.replace_ = replace;
  if (replace) staged.old_ = replaced_file(path);
  return staged;
}

Result<StagedReplace> StagedReplace::begin(const fs::path& path) { return begin_staged(path, true); }

StagedReplace::StagedReplace(StagedReplace&& other) noexcept
    : path_(std::move(other.path_)),
      folder_(std::move(other.folder_)),
      temporary_(std::move(other.temporary_)),
      old_(other.old_),
      replace_(other.replace_),
      fd_(std::exchange(other.fd_, -1)) {}

StagedReplace::~StagedReplace() { discard(); }

void StagedReplace::discard() noexcept {
  if (fd_ < 0) return;
  ::unlink(temporary_.c_str());
  ::close(fd_);
  fd_ = -1;
}

Result<void> StagedReplace::open() {
  // A file that replaces another starts private, so that content meant for a 0600 file is never
  // readable by others while it is written; it takes the old mode before the rename.
  if (fd_ >= 0) return make_error("The new content was already written");
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, old_ ? 0600 : 0666);
  if (fd_ < 0) return make_error(os_error_text(errno));
  storage_step("atomic:created");
  return {};
}

Result<void> StagedReplace::append(std::string_view bytes) {
  if (fd_ < 0) return make_error("The new content was not written");
  Result<void> outcome = write_all(fd_, bytes);
  if (!outcome) discard();
  return outcome;
}

Result<void> StagedReplace::write_at(std::uint64_t offset, std::string_view bytes) {
  if (fd_ < 0) return make_error("The new content was not written");
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Result<void> failed = make_error(os_error_text(put < 0 ? errno : EIO));
      discard();
      return failed;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return {};
}

Result<void> StagedReplace::finish() {
  if (fd_ < 0) return make_error("The new content was not written");
  storage_step("atomic:written");
  if (old_) keep_mode_and_owner(fd_, *old_);
  if (::fsync(fd_) != 0) {
    Result<void> failed = make_error(os_error_text(errno));
    discard();
    return failed;
  }
  storage_step("atomic:synced");
  return {};
}

Result<void> StagedReplace::write(std::string_view bytes) {
  if (auto opened = open(); !opened) return opened;
  if (auto written = append(bytes); !written) return written;
  return finish();
}

Result<void> StagedReplace::commit() {
  StorageGuard guard = storage_lock();
  if (fd_ < 0) return make_error("The new content was not written");
  if ((replace_ ? ::rename(temporary_.c_str(), path_.c_str())
                : rename_without_replacing(temporary_, path_)) != 0) {
    Result<void> failed = make_error(os_error_text(errno));
    discard();
    return failed;
  }
  storage_step("atomic:renamed");
  ::close(fd_);
  fd_ = -1;
  // The rename is the commit point: the new content is in place, whatever the folder flush says.
  // The flush only narrows the window in which a power cut could bring the old content back.
  (void)sync_folder(folder_);
  return {};
}

namespace {

Result<void> write_through_temporary(const fs::path& path, std::string_view bytes, bool replace) {
  StorageGuard guard = storage_lock();
  auto staged = begin_staged(path, replace);
  if (!staged) return std::move(staged).take_error();
  if (auto written = staged->write(bytes); !written) return written;
  return staged->commit();
}

}  // namespace

Result<void> write_file_atomically(const fs::path& path, std::string_view bytes) {
  return write_through_temporary(path, bytes, true);
}

Result<void> write_file_atomically_owned(const fs::path& path, std::string bytes) {
  auto written = write_file_atomically(path, bytes);
  std::string().swap(bytes);
  return written;
}

Result<void> write_new_file_atomically(const fs::path& path, std::string_view bytes) {
  return write_through_temporary(path, bytes, false);
}

Result<void> publish_new_file_by_link(const fs::path& temporary, const fs::path& path, std::string_view bytes,
                                      std::string_view link_failure) {
  if (auto checked = refuse_nul(temporary); !checked) return checked;
  if (auto checked = refuse_nul(path); !checked) return checked;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  storage_step("publish:created");
  Result<void> outcome = write_all(fd, bytes);
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  // Closed before the link: a close that fails may not have finished the write, and the name
  // must never show such a file.
  if (auto closed = close_new_file(fd); outcome && !closed) outcome = std::move(closed);
  if (outcome) {
    storage_step("publish:synced");
    if (::link(temporary.c_str(), path.c_str()) != 0)
      outcome = make_error(std::string(link_failure) + os_error_text(errno));
  }
  ::unlink(temporary.c_str());
  if (!outcome) return outcome;
  storage_step("publish:linked");
  // The link is the commit point; a failed folder flush after it does not undo the write.
  auto folder = parent_of(path);
  (void)sync_folder(folder && !folder->empty() ? *folder : fs::path("."));
  return {};
}

Result<void> move_new_file_into_place(const fs::path& temporary, const fs::path& path,
                                      std::string_view bytes) {
  if (auto checked = refuse_nul(temporary); !checked) return checked;
  if (auto checked = refuse_nul(path); !checked) return checked;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  storage_step("move:created");
  Result<void> outcome = write_all(fd, bytes);
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  if (outcome) {
    storage_step("move:synced");
    // The hard link shows the complete record and fails when the name is taken; a volume without
    // hard links gets a move that never replaces instead.
    if (::link(temporary.c_str(), path.c_str()) == 0) {
      storage_step("move:linked");
    } else if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
      outcome = make_error(os_error_text(errno));
    } else if (rename_without_replacing(temporary, path) != 0) {
      outcome = make_error(os_error_text(errno));
    }
  }
  ::close(fd);
  ::unlink(temporary.c_str());
  return outcome;
}

}  // namespace sorvel::persistence
