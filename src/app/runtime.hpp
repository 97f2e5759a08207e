// The asynchronous runtime: a task pool for command bodies, a separate pool for work
// that blocks (files, network, child processes) and timers. Asio stays inside
// runtime.cpp so that including this header costs little.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "json/result.hpp"

namespace sorvel::app {

// Starts one thread of a pool, throwing std::system_error as std::thread does when the system
// has none to give; a test may give one that fails.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

class Runtime {
 public:
  // 0 threads means: one per core (tasks) and 8 (blocking work).
  explicit Runtime(unsigned task_threads = 0, unsigned blocking_threads = 0, ThreadStarter start_thread = {});
  ~Runtime();  // stops both pools and joins their threads
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on the task pool, detached; false once the runtime has stopped. With every thread
  // taken and no other to be started, it waits for one of them; throws std::system_error when the
  // pool has no thread at all and none can be started.
  bool spawn(std::function<void()> task);
  // Runs `job` on the blocking pool, detached, as spawn does.
  void spawn_blocking(std::function<void()> job);
  // Runs `callback` on the task pool once `delay` has passed; when the pool has no thread and none
  // can be started, on the first one it starts later (dropped if it never does before shutdown).
  // Throws std::system_error, keeping nothing, when the timers' own thread is not started yet and
  // cannot be; a later call tries to start it again.
  void after(std::chrono::milliseconds delay, std::function<void()> callback);

  // What run_blocking answers for a job the stopped runtime dropped unrun.
  static constexpr std::string_view kBlockingTaskCancelled = "blocking task failed: the task was cancelled";
  // What it answers for a job the blocking pool has no thread for and could start none.
  static constexpr std::string_view kBlockingTaskNotStarted =
      "blocking task failed: no thread could be started for the task";

  // Runs `job` on the blocking pool and waits for its result. A job that throws
  // answers "blocking task failed: " and the reason; one the stopped runtime drops unrun
  // answers at once that it was cancelled, and one the pool has no thread for (none could be
  // started) that it was not started, rather than being waited for forever.
  template <class T>
  Result<T> run_blocking(std::function<Result<T>()> job) {
    std::future<Result<T>> future;
    try {
      // Only the job holds the promise: a job dropped unrun breaks it.
      auto promise = std::make_shared<std::promise<Result<T>>>();
      future = promise->get_future();
      spawn_blocking([promise = std::move(promise), job = std::move(job)]() mutable {
        try {
          promise->set_value(job());
        } catch (const std::exception& e) {
          promise->set_value(make_error(std::string("blocking task failed: ") + e.what()));
        } catch (...) {
          promise->set_value(make_error("blocking task failed"));
        }
      });
    } catch (const std::system_error&) {
      return make_error(std::string(kBlockingTaskNotStarted));
    }
    try {
      return future.get();
    } catch (const std::future_error&) {
      return make_error(std::string(kBlockingTaskCancelled));
    }
  }

  // Stops taking work and joins the threads; later spawns are dropped.
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvel::app
