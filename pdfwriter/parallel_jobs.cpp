#include "pdfwriter/parallel_jobs.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvel::pdfwriter {

void run_jobs_in_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job) {
  const std::size_t most =
      std::min<std::size_t>({threads, std::max(1u, std::thread::hardware_concurrency()), count});
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    for (std::size_t i = next++; i < count && !failed; i = next++) {
      try {
        job(i);
      } catch (...) {
        std::lock_guard hold(failure_lock);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(most);
  for (std::size_t t = 1; t < most; ++t) {
    try {
      pool.emplace_back(work);
    } catch (...) {
      // No more threads to be had (or no memory for one): the ones started, and this one, do
      // the work. Thrown on, it would leave running threads unjoined and end the program.
      break;
    }
  }
  work();
  for (auto& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace sorvel::pdfwriter
