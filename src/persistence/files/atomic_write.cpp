#include "src/persistence/files/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::persistence {

Result<void> write_file_atomically(const fs::path& path, std::string_view bytes) {
  StorageGuard guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(path); !gate) return gate;

  auto parent = parent_of(path);
  if (!parent) return make_error("Missing destination folder");
  const fs::path folder = parent->empty() ? fs::path(".") : *parent;
  const fs::path temporary = folder / (".sorvel-write-" + new_uuid_v4() + ".tmp");

  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  storage_step("atomic:created");

  Result<void> outcome = write_all(fd, bytes);
  if (outcome) storage_step("atomic:written");
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  if (outcome) storage_step("atomic:synced");
  if (outcome && ::rename(temporary.c_str(), path.c_str()) != 0) outcome = make_error(os_error_text(errno));
  if (!outcome) {
    ::unlink(temporary.c_str());
    ::close(fd);
    return outcome;
  }
  storage_step("atomic:renamed");
  ::close(fd);
  // Without this flush the rename may not survive a power cut, and the old content comes back.
  return sync_folder(folder);
}

}  // namespace sorvel::persistence
