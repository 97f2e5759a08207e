/*
 * Opens files and reads them into strings, refusing whatever is not a regular file. The readers
 * that take a path go through open_for_reading, which gives either an owned descriptor with its
 * fstat data or a problem that open_problem_text puts into words. They differ in their cap, in
 * whether a missing file is an error, and in how links are treated. read_open_file checks the cap
 * again while it reads. The only shared state is the atomic read hook.
 */
#include "src/persistence/files/reads/file_reads.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;
std::atomic<ReadHook> read_hook{nullptr};

// Whole gigabytes are given in GB, other sizes in MB rounded down: 1024 MB becomes "1 GB", 256 MB
// stays "256 MB".
std::string size_words(std::uint64_t bytes) {
  if (bytes >= 1024 * kMegabyte && bytes % (1024 * kMegabyte) == 0)
    return std::to_string(bytes / (1024 * kMegabyte)) + " GB";
  return std::to_string(bytes / kMegabyte) + " MB";
}

std::string quoted(const std::filesystem::path& path) { return "“" + path_display_text(path) + "”"; }

}  // namespace

// Applied by read_file and read_file_if_present and quoted by too_large_text; the whole-file
// readers pass the largest 64-bit value instead.
std::uint64_t size_cap(FileKind kind) {
  switch (kind) {
    case FileKind::Book:
      return 256 * kMegabyte;
    case FileKind::Manifest:
      return kMegabyte;
    case FileKind::Settings:
      return 8 * kMegabyte;
    case FileKind::Record:
      return 64 * kMegabyte;
    case FileKind::Asset:
      return 1024 * kMegabyte;
    case FileKind::Font:
      return 16 * kMegabyte;
    case FileKind::Text:
      return 5 * kMegabyte;
  }
  return kMegabyte;
}

std::string_view kind_words(FileKind kind) {
  switch (kind) {
    case FileKind::Book:
      return "a book file";
    case FileKind::Manifest:
      return "a project manifest";
    case FileKind::Settings:
      return "a settings file";
    case FileKind::Record:
      return "a stored file";
    case FileKind::Asset:
      return "an asset";
    case FileKind::Font:
      return "a font file";
    case FileKind::Text:
      return "a text file";
  }
  return "a file";
}

// The source is left with -1, so only one of the two objects closes the descriptor.
OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), info_(other.info_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    info_ = other.info_;
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

// On success the outcome owns the descriptor. The failures after the open close it by hand,
// because no OpenFile holds it yet.
OpenOutcome open_for_reading(const std::filesystem::path& path, Links links, std::uint64_t cap) {
  OpenOutcome outcome;
  // c_str() would end at an embedded NUL, so a shorter path than the one given would be opened.
  if (holds_nul(path.native())) {
    outcome.problem = OpenProblem::Nul;
    return outcome;
  }
  // A device is not even opened (opening some has effects of its own); fstat below settles the
  // race with an entry replaced meanwhile.
  struct stat seen {};
  // A failed look is not reported here: the open below meets the entry itself and its errno names
  // the problem.
  const int looked = links == Links::Refuse ? ::lstat(path.c_str(), &seen) : ::stat(path.c_str(), &seen);
  // A link seen under Refuse is let through, so that O_NOFOLLOW reports it as Link and not as
  // NotRegular.
  if (looked == 0 && !S_ISREG(seen.st_mode) && !(links == Links::Refuse && S_ISLNK(seen.st_mode))) {
    outcome.problem = OpenProblem::NotRegular;
    return outcome;
  }
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer forever.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    outcome.error = errno;
    // ELOOP means a refused link only with O_NOFOLLOW; when links are followed it tells of too
    // many in a row and stays a system error.
    outcome.problem = errno == ENOENT                              ? OpenProblem::Missing
                      : (errno == ELOOP && links == Links::Refuse) ? OpenProblem::Link
                      : (errno == ENXIO || errno == ENODEV)        ? OpenProblem::NotRegular
                                                                   : OpenProblem::System;
    return outcome;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved before the close, which may overwrite errno.
    outcome.error = errno;
    outcome.problem = OpenProblem::System;
    outcome.metadata_failed = true;
    ::close(fd);
    return outcome;
  }
  if (!S_ISREG(info.st_mode)) {
    outcome.problem = OpenProblem::NotRegular;
    ::close(fd);
    return outcome;
  }
  // A file of exactly the cap passes, and with the largest 64-bit cap no size is refused.
  if (static_cast<std::uint64_t>(info.st_size) > cap) {
    outcome.problem = OpenProblem::TooLarge;
    ::close(fd);
    return outcome;
  }
  // A regular file never blocks; blocking reads are simpler to get right from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  outcome.file = OpenFile(fd, info);
  // The hook runs on the reading thread, after the checks and before the first byte is read, so a
  // change it makes to the file falls between measuring and reading.
  if (ReadHook hook = read_hook.load(std::memory_order_relaxed)) hook(path);
  return outcome;
}

// Replaces the hook for the whole process; null turns it off. Relaxed order covers the pointer
// alone, so data the hook uses needs its own synchronisation.
void set_read_hook(ReadHook hook) { read_hook.store(hook, std::memory_order_relaxed); }

std::string too_large_text(const std::filesystem::path& path, FileKind kind) {
  return quoted(path) + " is larger than the " + size_words(size_cap(kind)) + " that Sorvel reads for " +
         std::string(kind_words(kind)) + ".";
}

// `error` is used for System only; the other problems have texts of their own.
std::string open_problem_text(const std::filesystem::path& path, OpenProblem problem, int error,
                              FileKind kind) {
  switch (problem) {
    case OpenProblem::None:
      return {};
    case OpenProblem::Missing:
      return os_error_text(ENOENT);
    case OpenProblem::Nul:
      return nul_refusal_text("path", path.native());
    case OpenProblem::Link:
      return quoted(path) + " is a symbolic link, which Sorvel does not follow here.";
    case OpenProblem::NotRegular:
      return quoted(path) + " is not a regular file, so Sorvel will not read it.";
    case OpenProblem::TooLarge:
      return too_large_text(path, kind);
    case OpenProblem::System:
      break;
  }
  return os_error_text(error);
}

Result<std::string> read_open_file(const OpenFile& file, const std::filesystem::path& path, FileKind kind,
                                   std::uint64_t cap) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), cap)));
  char buffer[65536];
  for (;;) {
    // Never more than one byte past the cap: enough to tell that the file grew beyond it.
    const std::uint64_t left = cap - bytes.size();
    // With a cap of 1048576 and 1048570 bytes held, left is 6 and 7 bytes are asked for; getting
    // all 7 proves the file too large. The 1 is added only when left is below the buffer size, so
    // it cannot overflow when the cap is the largest value. Nor can left wrap, since a string past
    // the cap has already ended the loop.
    const std::size_t want = left >= sizeof buffer ? sizeof buffer : static_cast<std::size_t>(left) + 1;
    const ssize_t got = ::read(file.fd(), buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error_text(errno));
    }
    // End of file decides, not the measured size: a file that shrank gives a shorter string and no
    // error.
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The file may have grown since it was measured.
    if (bytes.size() > cap) return make_error(too_large_text(path, kind));
  }
  return bytes;
}

Result<std::string> read_file(const std::filesystem::path& path, FileKind kind, Links links) {
  OpenOutcome opened = open_for_reading(path, links, size_cap(kind));
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, kind));
  return read_open_file(opened.file, path, kind, size_cap(kind));
}

// `kind` sets no limit here and only words the errors.
Result<std::string> read_whole_file(const std::filesystem::path& path, FileKind kind, Links links) {
  constexpr std::uint64_t whole = std::numeric_limits<std::uint64_t>::max();
  OpenOutcome opened = open_for_reading(path, links, whole);
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, kind));
  return read_open_file(opened.file, path, kind, whole);
}

Result<std::optional<std::string>> read_whole_file_if_present(const std::filesystem::path& path,
                                                              FileKind kind, Links links) {
  constexpr std::uint64_t whole = std::numeric_limits<std::uint64_t>::max();
  OpenOutcome opened = open_for_reading(path, links, whole);
  // Tested before the other problems, so that absence is an answer and not an error.
  if (opened.problem == OpenProblem::Missing) return std::optional<std::string>();
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, kind));
  auto bytes = read_open_file(opened.file, path, kind, whole);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path, FileKind kind,
                                                        Links links) {
  OpenOutcome opened = open_for_reading(path, links, size_cap(kind));
  if (opened.problem == OpenProblem::Missing) return std::optional<std::string>();
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, kind));
  auto bytes = read_open_file(opened.file, path, kind, size_cap(kind));
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

// Follows links and never refuses a file for its size: a longer one is cut at `limit`, a shorter
// one is returned as it is.
Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit) {
  OpenOutcome opened = open_for_reading(path, Links::Follow, UINT64_MAX);
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, FileKind::Asset));
  // The smaller of both sizes: a 10-byte file with a limit of 16 gets 10 bytes, and growth after
  // the open is not read.
  std::string bytes(std::min<std::uint64_t>(opened.file.size(), limit), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    // A read may deliver less than asked, so each one continues behind the bytes already there.
    const ssize_t n = ::read(opened.file.fd(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(std::error_code(errno, std::generic_category()).message());
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Drops the zero bytes left unfilled when the file ended before its measured size.
  bytes.resize(got);
  return bytes;
}

}  // namespace sorvel::persistence
