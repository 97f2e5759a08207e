#include "pdfwriter/flate.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace sorvel::pdfwriter {

std::string flate_compress(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  // Level 6 is zlib's default: most of the gain of 9 at a fraction of the time.
  int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
  if (status != Z_OK) throw std::runtime_error("zlib compression failed");
  out.resize(size);
  return out;
}

std::vector<std::string> run_compression_jobs(const std::vector<std::function<std::string()>>& jobs) {
  std::vector<std::string> results(jobs.size());
  // A few threads: the machine is shared with the rest of the program.
  unsigned threads = std::min<unsigned>(
      {4u, std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(jobs.size())});
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (std::size_t i = next++; i < jobs.size() && !failed; i = next++) {
      try {
        results[i] = jobs[i]();
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started (and this one) do the work
    }
  }
  work();
  for (auto& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  return results;
}

}  // namespace sorvel::pdfwriter
