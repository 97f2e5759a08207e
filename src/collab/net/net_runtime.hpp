// The threads that drive every collaboration socket, and timers that follow the session's
// clock (so a test clock moves heartbeats and grace periods without waiting).
#pragma once

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "src/collab/server/host_session.hpp"

namespace sorvel::collab {

class NetRuntime {
 public:
  explicit NetRuntime(unsigned threads);
  ~NetRuntime();
  NetRuntime(const NetRuntime&) = delete;
  NetRuntime& operator=(const NetRuntime&) = delete;
  boost::asio::io_context& io() { return io_; }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
};

// The runtime the application's sessions share; made on first use.
NetRuntime& shared_net_runtime();

// How often a clock-following timer looks at its clock, in real time.
inline constexpr std::chrono::milliseconds kDefaultClockPoll{250};

// How long to sleep before looking at the clock again for something due then: never past the
// due instant on a real clock, and never longer than poll, so a clock that jumps is followed.
inline std::chrono::milliseconds clock_wait(SteadyTime now, SteadyTime due, std::chrono::milliseconds poll) {
  if (due <= now) return std::chrono::milliseconds{0};
  return std::min(poll, std::chrono::ceil<std::chrono::milliseconds>(due - now));
}

// Runs fn once the clock reaches due, unless cancelled first (the returned flag set to true).
std::shared_ptr<std::atomic<bool>> run_at(boost::asio::io_context& io, Clock clock, SteadyTime due,
                                          std::chrono::milliseconds poll, std::function<void()> fn);

}  // namespace sorvel::collab
