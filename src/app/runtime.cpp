#include "src/app/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvel::app {

// A pool that starts its threads as work arrives, up to its size: a headless command that
// runs one task starts one thread, not one per core.
class GrowingPool {
 public:
  explicit GrowingPool(unsigned size) : size_(size), work_(context_.get_executor()) {}

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (joined_) return;  // stopped: later work is dropped
      // Every started thread is busy or has work waiting: this job needs another.
      if (outstanding_ >= threads_.size() && threads_.size() < size_) {
        try {
          threads_.emplace_back([this] { context_.run(); });
        } catch (const std::system_error&) {
          if (threads_.empty()) throw;  // nothing could run the job
          // Otherwise it waits for a thread the pool already has.
        }
      }
      ++outstanding_;
    }
    boost::asio::post(context_, [this, job = std::move(job)] {
      struct Done {
        GrowingPool* pool;
        ~Done() {
          std::lock_guard lock(pool->mutex_);
          --pool->outstanding_;
        }
      } done{this};
      job();
    });
  }

  // Lets the work already posted finish (work it posts in turn included), then joins.
  void join() {
    work_.reset();
    for (;;) {
      std::vector<std::thread> threads;
      {
        std::lock_guard lock(mutex_);
        if (threads_.empty()) {
          joined_ = true;
          return;
        }
        threads.swap(threads_);
      }
      for (auto& t : threads) t.join();
    }
  }

 private:
  const unsigned size_;
  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::size_t outstanding_ = 0;
  bool joined_ = false;
};

struct Runtime::Impl {
  GrowingPool tasks;
  GrowingPool blocking;
  // Timers wait on their own small loop so a long task never delays them.
  boost::asio::io_context timers;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> timer_work;
  std::thread timer_thread;
  std::once_flag timer_started;
  std::atomic<bool> stopped{false};

  Impl(unsigned task_threads, unsigned blocking_threads)
      : tasks(task_threads), blocking(blocking_threads), timer_work(timers.get_executor()) {}
};

namespace {
unsigned default_task_threads() { return std::max(2u, std::thread::hardware_concurrency()); }
}  // namespace

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads)
    : impl_(std::make_unique<Impl>(task_threads ? task_threads : default_task_threads(),
                                   blocking_threads ? blocking_threads : 8)) {}

Runtime::~Runtime() { shutdown(); }

bool Runtime::spawn(std::function<void()> task) {
  if (impl_->stopped) return false;
  impl_->tasks.post(std::move(task));
  return true;
}

void Runtime::spawn_blocking(std::function<void()> job) {
  if (impl_->stopped) return;
  impl_->blocking.post(std::move(job));
}

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> callback) {
  if (impl_->stopped) return;
  std::call_once(impl_->timer_started, [this] { impl_->timer_thread = std::thread([this] { impl_->timers.run(); }); });
  auto timer = std::make_shared<boost::asio::steady_timer>(impl_->timers, delay);
  timer->async_wait(
      [this, timer, callback = std::move(callback)](const boost::system::error_code& ec) mutable {
        if (!ec) spawn(std::move(callback));
      });
}

void Runtime::shutdown() {
  if (impl_->stopped.exchange(true)) return;
  // Settles a timer thread being started by after() now, and keeps later ones from starting.
  std::call_once(impl_->timer_started, [] {});
  impl_->timer_work.reset();
  impl_->timers.stop();
  if (impl_->timer_thread.joinable()) impl_->timer_thread.join();
  impl_->tasks.join();
  impl_->blocking.join();
}

}  // namespace sorvel::app
