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
  GrowingPool(unsigned size, ThreadStarter start_thread)
      : size_(size), start_thread_(std::move(start_thread)), work_(context_.get_executor()) {}

  // What a job is given when the pool has no thread at all and none can be started (with a
  // thread, it waits for one as work behind a busy thread does).
  enum class WhenNoThread {
    refuse,  // std::system_error: nothing would run it
    keep,    // queued for the first thread the pool starts
  };

  void post(std::function<void()> job, WhenNoThread when_no_thread) {
    {
      std::lock_guard lock(mutex_);
      if (joined_) return;  // stopped: later work is dropped
      // Every started thread is busy or has work waiting: this job needs another.
      if (outstanding_ >= threads_.size() && threads_.size() < size_) {
        try {
          threads_.push_back(start_thread_([this] { context_.run(); }));
        } catch (const std::system_error& e) {
          if (threads_.empty() && when_no_thread == WhenNoThread::refuse)
            throw std::system_error(e.code(), "no thread could be started for the task");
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
  const ThreadStarter start_thread_;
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
  const ThreadStarter start_thread;
  // Guards the start of the timers' thread: started by the first after() that can, then kept.
  std::mutex timer_mutex;
  std::thread timer_thread;
  std::atomic<bool> stopped{false};

  Impl(unsigned task_threads, unsigned blocking_threads, const ThreadStarter& start_thread)
      : tasks(task_threads, start_thread),
        blocking(blocking_threads, start_thread),
        timer_work(timers.get_executor()),
        start_thread(start_thread) {}
};

namespace {
unsigned default_task_threads() { return std::max(2u, std::thread::hardware_concurrency()); }
std::thread start_std_thread(std::function<void()> run) { return std::thread(std::move(run)); }
}  // namespace

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads, ThreadStarter start_thread)
    : impl_(std::make_unique<Impl>(task_threads ? task_threads : default_task_threads(),
                                   blocking_threads ? blocking_threads : 8,
                                   start_thread ? start_thread : ThreadStarter(start_std_thread))) {}

Runtime::~Runtime() { shutdown(); }

bool Runtime::spawn(std::function<void()> task) {
  if (impl_->stopped) return false;
  impl_->tasks.post(std::move(task), GrowingPool::WhenNoThread::refuse);
  return true;
}

void Runtime::spawn_blocking(std::function<void()> job) {
  if (impl_->stopped) return;
  impl_->blocking.post(std::move(job), GrowingPool::WhenNoThread::refuse);
}

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> callback) {
  if (impl_->stopped) return;
  {
    std::lock_guard lock(impl_->timer_mutex);
    if (impl_->stopped) return;
    if (!impl_->timer_thread.joinable()) {
      try {
        impl_->timer_thread = impl_->start_thread([this] { impl_->timers.run(); });
      } catch (const std::system_error& e) {
        // Nothing is kept: a timer no thread waits on would never fire. The next one tries again.
        throw std::system_error(e.code(), "no thread could be started for the timer");
      }
    }
  }
  auto timer = std::make_shared<boost::asio::steady_timer>(impl_->timers, delay);
  timer->async_wait(
      [this, timer, callback = std::move(callback)](const boost::system::error_code& ec) mutable {
        if (ec || impl_->stopped) return;
        // Never run here, nor refused: held here it would hold back every later timer. With no
        // task thread to be had it waits for the first one the next task starts (a thread of its
        // own would need what was just refused).
        impl_->tasks.post(std::move(callback), GrowingPool::WhenNoThread::keep);
      });
}

void Runtime::shutdown() {
  if (impl_->stopped.exchange(true)) return;
  {
    // Settles a timer thread being started by after() now; later ones see the runtime stopped.
    std::lock_guard lock(impl_->timer_mutex);
  }
  impl_->timer_work.reset();
  impl_->timers.stop();
  if (impl_->timer_thread.joinable()) impl_->timer_thread.join();
  impl_->tasks.join();
  impl_->blocking.join();
}

}  // namespace sorvel::app
