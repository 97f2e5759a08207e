// A new file created for writing: owner read and write only, never through a link, and refused
// when anything already exists at the path, so a download or an unpacked entry can never replace
// or reach through something that was there before.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "json/result.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {

// The open descriptor, which the caller closes; else the system's error text.
inline Result<int> create_new_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return make_error(os_error_text(errno));
  return fd;
}

// Closes a descriptor the caller wrote through. It is released whatever the answer; a failed
// close can mean the system did not finish a write, so it answers the system's error text.
inline Result<void> close_new_file(int fd) {
  if (::close(fd) != 0) return make_error(os_error_text(errno));
  return {};
}

// A download's file, kept between attempts: created when missing, its content kept. It lies in
// the author's own data folder, so a link placed there leads to the file written. The caller
// closes the descriptor.
inline Result<int> open_download_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return make_error(os_error_text(errno));
  return fd;
}

}  // namespace sorvel::persistence
