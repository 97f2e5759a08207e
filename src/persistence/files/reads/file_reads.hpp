// The one way the program opens a file for reading. Every open is non-blocking and closed on
// exec, refuses a path with a NUL byte, checks with fstat that it holds a regular file (a FIFO
// or a device would hang the read or never end it), and reads no more than the cap of its kind.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/result.hpp"

namespace sorvel::persistence {

// What a file holds decides how much of it the program will read.
enum class FileKind {
  Book,      // a book file: 256 MB
  Manifest,  // a project manifest: 1 MB
  Settings,  // the application settings and the recent list: 8 MB
  Record,    // any other stored JSON (journals, markers, branch and World files): 64 MB
  Asset,     // pictures, sounds and other files copied into a project: 1 GB
  Font,      // a font of the project: 16 MB
  Text,      // a text file the author picks: 5 MB
};

// Whether the last component may be a symbolic link. Links inside a project are refused;
// files the author picks and the per-user settings may be links.
enum class Links { Refuse, Follow };

std::uint64_t size_cap(FileKind kind);
std::string_view kind_words(FileKind kind);  // "book file", "font file", ...

// An open regular file, closed when it goes.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(int fd, const struct stat& info) : fd_(fd), info_(info) {}
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  int fd() const { return fd_; }
  // Hands the descriptor to a new owner (a stream that closes it).
  int release() { return std::exchange(fd_, -1); }
  const struct stat& info() const { return info_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(info_.st_size); }

 private:
  int fd_ = -1;
  struct stat info_ {};
};

// Why an open did not give a regular file.
enum class OpenProblem { None, Missing, Nul, Link, NotRegular, TooLarge, System };

struct OpenOutcome {
  OpenFile file;
  OpenProblem problem = OpenProblem::None;
  int error = 0;                 // errno for System
  bool metadata_failed = false;  // System came from reading the open file's metadata
};

// Opens `path` for reading, refusing a link (when `links` says so) and anything that is not a
// regular file, and a file larger than `cap`. Never blocks on a FIFO.
OpenOutcome open_for_reading(const std::filesystem::path& path, Links links, std::uint64_t cap);

// The sentence for a problem, naming the file: "“…/book.json” is not a regular file, so Sorvel
// will not read it." A missing file and a system error give the system's text.
std::string open_problem_text(const std::filesystem::path& path, OpenProblem problem, int error,
                              FileKind kind);

// Reads the rest of an open file, at most `cap` bytes (a file that grew past it is refused).
Result<std::string> read_open_file(const OpenFile& file, const std::filesystem::path& path, FileKind kind,
                                   std::uint64_t cap);

// The whole file of the kind, within its cap.
Result<std::string> read_file(const std::filesystem::path& path, FileKind kind, Links links = Links::Refuse);

// The whole file at any size, for stored records that must never read as damaged because they
// grew (a ledger's segments); still a regular file only.
Result<std::string> read_whole_file(const std::filesystem::path& path, FileKind kind,
                                    Links links = Links::Refuse);

// The same as read_whole_file, with nothing for a file that does not exist.
Result<std::optional<std::string>> read_whole_file_if_present(const std::filesystem::path& path,
                                                              FileKind kind, Links links = Links::Refuse);

// The same as read_file, with nothing for a file that does not exist.
Result<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path, FileKind kind,
                                                        Links links = Links::Refuse);

// At most `limit` bytes from the start of a regular file (links followed), however large the
// file is; only that much is ever read.
Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit);

// Tests of storage that answers slowly or never install a hook called after each open, before
// the first byte is read; it may wait there. In the program the hook is empty and costs one load.
using ReadHook = void (*)(const std::filesystem::path& path);
void set_read_hook(ReadHook hook);

// "“…” is larger than the 256 MB that Sorvel reads for a book file."
std::string too_large_text(const std::filesystem::path& path, FileKind kind);

}  // namespace sorvel::persistence
