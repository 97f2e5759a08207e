#include "src/persistence/world/store/world_text_read.hpp"

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "json/records/thread_runs.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below this a file is read the ordinary way: the large pages and the readers beside cost more
// than they save.
constexpr std::size_t kReadInPieces = std::size_t{8} << 20;
constexpr unsigned kReaders = 4;

// Reads `size` bytes at `offset`; false when the file ended first (it shrank) or a read failed.
bool read_stretch(int fd, char* into, std::size_t size, off_t offset, int& error) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (got == 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

WorldText::WorldText(WorldText&& other) noexcept
    : small_(std::move(other.small_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

WorldText& WorldText::operator=(WorldText&& other) noexcept {
  if (this != &other) {
    release();
    small_ = std::move(other.small_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

WorldText::~WorldText() { release(); }

void WorldText::release() {
  if (mapping_) ::munmap(mapping_, mapped_);
  mapping_ = nullptr;
}

void advise_large_pages(std::string& text) {
  if (text.capacity() - text.size() < kReadInPieces) return;
  const auto from = reinterpret_cast<std::uintptr_t>(text.data() + text.size());
  const auto to = reinterpret_cast<std::uintptr_t>(text.data() + text.capacity());
  const std::uintptr_t first = (from + kLargePage - 1) & ~(kLargePage - 1), last = to & ~(kLargePage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

Result<WorldText> read_world_text(const std::filesystem::path& path) {
  // A World file is read whole at any size: a World Sorvel saved must open again.
  constexpr std::uint64_t cap = std::numeric_limits<std::uint64_t>::max();
  OpenOutcome opened = open_for_reading(path, Links::Follow, cap);
  if (opened.problem != OpenProblem::None) {
    // A folder fails its reading as the system fails it; a FIFO or a device is refused unread.
    std::error_code ec;
    if (opened.problem == OpenProblem::NotRegular && std::filesystem::is_directory(path, ec))
      return make_error(os_error_text(EISDIR));
    return make_error(open_problem_text(path, opened.problem, opened.error, FileKind::Record));
  }
  const std::size_t size = static_cast<std::size_t>(opened.file.size());
  const auto ordinary = [&]() -> Result<WorldText> {
    auto bytes = read_open_file(opened.file, path, FileKind::Record, cap);
    if (!bytes) return std::move(bytes).take_error();
    return WorldText(std::move(*bytes));
  };
  if (size < kReadInPieces) return ordinary();

  // Room for the file and one byte more (which tells whether it grew), starting on a large page.
  const std::size_t mapped = size + 1 + kLargePage;
  void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return ordinary();
  char* base = static_cast<char*>(mapping);
  char* bytes =
      reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + kLargePage - 1) & ~(kLargePage - 1));
  // Only advice: without large pages the reading is the same, a little slower.
  (void)::madvise(bytes, (size + kLargePage - 1) & ~(kLargePage - 1), MADV_HUGEPAGE);
  WorldText text(base, mapped, bytes, size);

  std::vector<char> whole(kReaders, 1);
  std::vector<int> errors(kReaders, 0);
  const auto read_piece = [&](unsigned k) {
    // Pieces end on large pages, so no two readers fault in the same page.
    const std::size_t from = k == 0 ? 0 : (size * k / kReaders) & ~(kLargePage - 1);
    const std::size_t to = k + 1 == kReaders ? size : (size * (k + 1) / kReaders) & ~(kLargePage - 1);
    if (to > from)
      whole[k] = read_stretch(opened.file.fd(), bytes + from, to - from, static_cast<off_t>(from), errors[k]);
  };
  json::run_on_threads(kReaders, read_piece);
  for (unsigned k = 0; k < kReaders; ++k) {
    if (errors[k] != 0) return make_error(os_error_text(errors[k]));
  }
  // A file that shrank or grew while it was read is read again the ordinary way, which gives
  // whatever it holds then, or its refusal.
  int error = 0;
  const bool grew = read_stretch(opened.file.fd(), bytes + size, 1, static_cast<off_t>(size), error);
  for (char piece : whole) {
    if (!piece) return ordinary();
  }
  if (grew || error != 0) return ordinary();
  return text;
}

}  // namespace sorvel::persistence
