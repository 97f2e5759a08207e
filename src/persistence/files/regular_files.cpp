#include "src/persistence/files/regular_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kNotRegularOrTooLong =
    "Portable World file exceeds the supported size limit or is not a regular file.";
constexpr const char* kTooLong = "Portable World file exceeds the supported size limit.";
constexpr const char* kNotRegular = "Expected a regular portable World JSON file.";

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::string> read_file_limited(const std::filesystem::path& path, std::uint64_t limit) {
  // No blocking open: a pipe put in the file's place must not hold the read up.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP) return make_error(kNotRegularOrTooLong);
    return make_error(os_error_text(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_error(os_error_text(errno));
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit) {
    return make_error(kNotRegularOrTooLong);
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error_text(errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The file may have grown since it was measured.
    if (bytes.size() > limit) return make_error(kTooLong);
  }
  return bytes;
}

Result<std::optional<std::string>> read_optional_regular_file(const std::filesystem::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<std::string>();
  if (!S_ISREG((*info)->st_mode)) return make_error(kNotRegular);
  auto bytes = read_file_limited(path, kRegularFileLimit);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::string> read_required_file(const std::filesystem::path& path) {
  auto bytes = read_optional_regular_file(path);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) {
    return make_error("The required file is missing: " + path_display_text(path));
  }
  return std::move(**bytes);
}

}  // namespace sorvel::persistence
