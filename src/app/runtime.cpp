#include "src/app/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

namespace sorvel::app {

struct Runtime::Impl {
  boost::asio::thread_pool tasks;
  boost::asio::thread_pool blocking;
  // Timers wait on their own small loop so a long task never delays them.
  boost::asio::io_context timers;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> timer_work;
  std::thread timer_thread;
  std::atomic<bool> stopped{false};

  Impl(unsigned task_threads, unsigned blocking_threads)
      : tasks(task_threads), blocking(blocking_threads), timer_work(timers.get_executor()) {
    timer_thread = std::thread([this] { timers.run(); });
  }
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
  boost::asio::post(impl_->tasks, std::move(task));
  return true;
}

void Runtime::spawn_blocking(std::function<void()> job) {
  if (impl_->stopped) return;
  boost::asio::post(impl_->blocking, std::move(job));
}

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> callback) {
  if (impl_->stopped) return;
  auto timer = std::make_shared<boost::asio::steady_timer>(impl_->timers, delay);
  timer->async_wait(
      [this, timer, callback = std::move(callback)](const boost::system::error_code& ec) mutable {
        if (!ec) spawn(std::move(callback));
      });
}

void Runtime::shutdown() {
  if (impl_->stopped.exchange(true)) return;
  impl_->timer_work.reset();
  impl_->timers.stop();
  if (impl_->timer_thread.joinable()) impl_->timer_thread.join();
  impl_->tasks.join();
  impl_->blocking.join();
}

}  // namespace sorvel::app
