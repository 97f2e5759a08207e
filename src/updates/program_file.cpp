/*
 * Finds the file an update must replace, swaps in the new bytes, and starts the new program in the
 * same process. The replacement writes and flushes a complete temporary file in the program's own
 * folder before one rename makes it visible, so a failure at an earlier step leaves the old
 * program as it was. The steps share no state, and system call failures come back as errors worded
 * from errno.
 */
#include "src/updates/program_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace sorvel::updates {
namespace {

std::string errno_text(int error) { return std::strerror(error); }

// Sixteen random bytes, drawn four at a time, become a version 4 UUID. The masks fix the version
// and variant bits: 0xA7 in byte 6 becomes 0x47, and 0xFF in byte 8 becomes 0xBF.
std::string random_uuid() {
  unsigned char b[16];
  std::random_device random;
  for (size_t i = 0; i < sizeof b; i += 4) {
    const unsigned value = random();
    std::memcpy(b + i, &value, 4);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

// The message promises that nothing was changed, so it fits only refusals made before the
// temporary file exists.
Error cannot_replace(const std::filesystem::path& program, const std::string& reason) {
  return make_error("The update cannot replace the program file " + program.string() + ": " + reason +
                    ". Nothing was changed; install the update the way Sorvel was installed.");
}

}  // namespace

Result<std::filesystem::path> running_program_file() {
  if (const char* appimage = std::getenv("APPIMAGE"); appimage != nullptr && appimage[0] == '/')
    return std::filesystem::path(appimage);
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return make_error("The running program file could not be found: " + ec.message() + ".");
  // Once an update has replaced the file, the kernel names the old one as deleted.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() &&
      path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    path.resize(path.size() - kDeleted.size());
  return std::filesystem::path(path);
}

Result<void> replace_program_file(const std::filesystem::path& program, std::span<const std::uint8_t> bytes) {
  struct stat info {};
  if (::stat(program.c_str(), &info) != 0) return cannot_replace(program, errno_text(errno));
  if (!S_ISREG(info.st_mode)) return cannot_replace(program, "it is not a regular file");
  const std::filesystem::path folder = program.parent_path().empty() ? "." : program.parent_path();
  // The rename needs the folder, and a file the user could not write is not theirs to replace.
  if (::access(program.c_str(), W_OK) != 0) return cannot_replace(program, errno_text(errno));
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return cannot_replace(program, "its folder is not writable (" + errno_text(errno) + ")");

  // It lies in the same folder because rename cannot move a file across file systems.
  const std::filesystem::path temp = folder / (".sorvel-write-" + random_uuid() + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return cannot_replace(program, errno_text(errno));
  // errno is saved first, since close and unlink may overwrite it. This serves only while fd is
  // open; the later failure paths remove the file themselves.
  auto fail = [&](const std::string& what) -> Result<void> {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return make_error("The update could not be installed: " + what + " failed (" + errno_text(error) +
                      "). The program file " + program.string() + " is unchanged.");
  };
  size_t written = 0;
  // write may take fewer bytes than asked: if 6 of 10 are accepted, the next call offers the
  // remaining 4 from offset 6.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("writing the new program");
    }
    written += static_cast<size_t>(n);
  }
  // The mask drops the file type bits, so 0100755 gives 0755. Unlike the mode given to open, this
  // one is not narrowed by the umask.
  if (::fchmod(fd, info.st_mode & 07777) != 0) return fail("setting the permissions");
  // Flushing before the rename keeps a crash from leaving the program's name on a file whose data
  // never reached the disk.
  if (::fsync(fd) != 0) return fail("flushing the new program");
  // Linux releases the descriptor even when close fails, so `fail`, which would close it again, is
  // not used here.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return make_error("The update could not be installed: closing the new program failed (" +
                      errno_text(error) + "). The program file " + program.string() + " is unchanged.");
  }
  // The name changes over in one step, while the running process keeps executing the old file's
  // contents.
  if (::rename(temp.c_str(), program.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return make_error("The update could not be installed: replacing the program file failed (" +
                      errno_text(error) + "). The program file " + program.string() + " is unchanged.");
  }
  // The new program is in place; a failed folder flush only weakens durability.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// The list goes to execv as it stands, so its first element must be argument 0, the program's
// name. The pointers refer to the strings in `arguments`; nothing is copied.
Error exec_program(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return make_error("The updated program could not be started: " + errno_text(errno) + ".");
}

}  // namespace sorvel::updates
