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

#include "json/result.hpp"

namespace sorvel::app {

class Runtime {
 public:
  // 0 threads means: one per core (tasks) and 8 (blocking work).
  explicit Runtime(unsigned task_threads = 0, unsigned blocking_threads = 0);
  ~Runtime();  // stops both pools and joins their threads
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on the task pool, detached.
  bool spawn(std::function<void()> task);  // false once the runtime has stopped
  // Runs `job` on the blocking pool, detached.
  void spawn_blocking(std::function<void()> job);
  // Runs `callback` on the task pool once `delay` has passed.
  void after(std::chrono::milliseconds delay, std::function<void()> callback);

  // What run_blocking answers for a job the stopped runtime dropped unrun.
  static constexpr std::string_view kBlockingTaskCancelled = "blocking task failed: the task was cancelled";

  // Runs `job` on the blocking pool and waits for its result. A job that throws
  // answers "blocking task failed: " and the reason; one the stopped runtime drops unrun
  // answers at once that it was cancelled, rather than being waited for forever.
  template <class T>
  Result<T> run_blocking(std::function<Result<T>()> job) {
    std::future<Result<T>> future;
    {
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
