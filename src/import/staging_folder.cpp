#include "src/import/staging_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {
namespace {

constexpr std::string_view kPrefix = "sorvel-manuscript-stage-";
constexpr std::string_view kPendingPrefix = ".sorvel-manuscript-stage-pending-";
constexpr const char* kLockName = ".owner-lock";

}  // namespace

Result<std::unique_ptr<StagingFolder>> StagingFolder::create() {
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  if (error)
    return make_error("Could not prepare manuscript import: " + persistence::os_error_text(error.value()));
  // Made and locked under a name the sweep does not look at, then renamed into place: another
  // Sorvel starting meanwhile would otherwise find the folder before its lock and remove it.
  const std::string id = persistence::new_uuid_v4();
  const auto pending = temporary / (std::string(kPendingPrefix) + id);
  const auto path = temporary / (std::string(kPrefix) + id);
  if (::mkdir(pending.c_str(), 0700) != 0)
    return make_error("Could not prepare manuscript import: " + persistence::os_error_text(errno));
  const int fd = ::open((pending / kLockName).c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.c_str(), path.c_str()) != 0) {
    const std::string cause = persistence::os_error_text(errno);
    if (fd >= 0) ::close(fd);
    std::filesystem::remove_all(pending, error);
    return make_error("Could not prepare manuscript import: " + cause);
  }
  return std::unique_ptr<StagingFolder>(new StagingFolder(path, fd));
}

Result<std::unique_ptr<StagingFolder>> create_import_staging_dir() { return StagingFolder::create(); }

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::size_t sweep_stale_staging_folders(std::filesystem::path temporary) {
  std::error_code error;
  if (temporary.empty()) temporary = std::filesystem::temp_directory_path(error);
  if (error) return 0;
  auto entries = persistence::list_folder_entries_named(temporary, kPrefix);
  if (!entries) return 0;
  std::size_t removed = 0;
  for (const auto& entry : *entries) {
    if (entry.type != persistence::EntryType::Folder) continue;
    const auto folder = temporary / entry.name;
    const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);  // a live preparation holds it
      continue;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (fd >= 0) ::close(fd);
    ++removed;
  }
  return removed;
}

}  // namespace sorvel::importers
