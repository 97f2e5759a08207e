// Work cut into runs, each on a thread of its own: the large World file is read this way, and
// a batch of ZIP entries can be compressed so.
#pragma once

#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace sorvel::json {

// Calls `run(k)` for every k below `count`, the calling thread taking k = 0; a run that gets no
// thread (the system has none to give, or no memory for one) is run by the caller; no memory for
// the list of threads throws std::bad_alloc before any run. Returns when every run has ended.
template <class Run>
void run_on_threads(unsigned count, const Run& run) {
  std::vector<std::thread> workers;
  workers.reserve(count);
  for (unsigned k = 1; k < count; ++k) {
    // Thrown on, a failure to start one would leave the threads started unjoined and end the
    // program.
    bool started = false;
    try {
      workers.emplace_back(std::cref(run), k);
      started = true;
    } catch (...) {
    }
    if (!started) run(k);
  }
  run(0);
  for (auto& worker : workers) worker.join();
}

// As `run_on_threads`, for runs that may throw: once all have ended, the exception of the
// earliest run that threw is thrown again, as one thread going through them in order would
// meet it first.
template <class Run>
void run_on_threads_rethrowing(unsigned count, const Run& run) {
  std::vector<std::exception_ptr> failures(count);
  run_on_threads(count, [&](unsigned k) {
    try {
      run(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  });
  for (auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace sorvel::json
