/*
 * Runs one io_context on a set of threads and offers timers that follow a supplied clock. run_at
 * posts a ClockTimer, which sleeps in short real-time steps and rereads the clock until it is due.
 */
#include "src/collab/net/net_runtime.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace sorvel::collab {

NetRuntime::NetRuntime(unsigned threads) : work_(boost::asio::make_work_guard(io_)) {
  // Zero threads still gives one, or nothing would run the handlers.
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { io_.run(); });
}

NetRuntime::~NetRuntime() {
  work_.reset();
  io_.stop();
  // Joining means the runtime must not be destroyed from one of its own threads.
  for (auto& t : threads_) t.join();
}

NetRuntime& shared_net_runtime() {
  static NetRuntime runtime(2);
  return runtime;
}

namespace {

struct ClockTimer : std::enable_shared_from_this<ClockTimer> {
  ClockTimer(boost::asio::io_context& io, Clock c, SteadyTime d, std::chrono::milliseconds p,
             std::function<void()> f)
      : timer(io), clock(std::move(c)), due(d), poll(p), fn(std::move(f)) {}
  void arm() {
    if (cancelled->load()) return;
    const SteadyTime now = clock();
    if (now >= due) {
      fn();
      return;
    }
    // With poll at 250 ms and due 600 ms away, a real clock gives waits of about 250, 250 and 100
    // ms. Cancellation is noticed at the next wake-up.
    timer.expires_after(clock_wait(now, due, poll));
    timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (!ec) self->arm();
    });
  }
  boost::asio::steady_timer timer;
  Clock clock;
  SteadyTime due;
  std::chrono::milliseconds poll;
  std::function<void()> fn;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

std::shared_ptr<std::atomic<bool>> run_at(boost::asio::io_context& io, Clock clock, SteadyTime due,
                                          std::chrono::milliseconds poll, std::function<void()> fn) {
  auto timer = std::make_shared<ClockTimer>(io, std::move(clock), due, poll, std::move(fn));
  auto flag = timer->cancelled;
  boost::asio::post(timer->timer.get_executor(), [timer] { timer->arm(); });
  return flag;
}

}  // namespace sorvel::collab
