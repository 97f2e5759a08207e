// The atomic write of a stored file against a plain write + fsync of the same bytes. The extra
// cost of the atomic form is the create-new temporary, one rename, one folder flush and the
// pending-recovery gate's metadata reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "src/persistence/files/writes/atomic_write.hpp"

namespace {

namespace fs = std::filesystem;

// A folder on the disk (not a memory file system), so that the flushes cost what they cost;
// removed when the program ends.
struct BenchFolder {
  fs::path path;
  BenchFolder() {
    std::string pattern = "/var/tmp/sorvel-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& bench_folder() {
  static BenchFolder folder;
  return folder.path;
}

std::string content(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  return bytes;
}

void BM_AtomicWrite(benchmark::State& state) {
  const std::string bytes = content(static_cast<size_t>(state.range(0)));
  const fs::path target = bench_folder() / "atomic.json";
  for (auto _ : state) {
    auto result = sorvel::persistence::write_file_atomically(target, bytes);
    if (!result) state.SkipWithError(result.error().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_PlainWriteFsync(benchmark::State& state) {
  const std::string bytes = content(static_cast<size_t>(state.range(0)));
  const fs::path target = bench_folder() / "plain.json";
  for (auto _ : state) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_AtomicWrite)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteFsync)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
