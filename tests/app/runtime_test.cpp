#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "src/app/runtime.hpp"

namespace sorvel::app {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, BlockingWorkRunsOnItsOwnPoolAndReportsFailures) {
  Runtime runtime(1, 2);
  std::promise<Result<std::string>> answer;
  // The single task thread waits on the blocking pool without starving it.
  ASSERT_TRUE(runtime.spawn([&] {
    answer.set_value(runtime.run_blocking<std::string>([]() -> Result<std::string> { return std::string("read"); }));
  }));
  EXPECT_EQ(answer.get_future().get().value(), "read");

  auto failed = runtime.run_blocking<int>([]() -> Result<int> { throw std::runtime_error("disk gone"); });
  EXPECT_EQ(failed.error(), "blocking task failed: disk gone");
}

TEST(Runtime, TimersFireAfterTheirDelay) {
  Runtime runtime(1, 1);
  std::promise<std::chrono::steady_clock::time_point> fired;
  auto start = std::chrono::steady_clock::now();
  runtime.after(30ms, [&] { fired.set_value(std::chrono::steady_clock::now()); });
  auto future = fired.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_GE(future.get() - start, 30ms);
}

TEST(Runtime, ShutdownFinishesQueuedTasksThenRefusesNewOnes) {
  Runtime runtime(1, 1);
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) runtime.spawn([&] { ++ran; });
  runtime.shutdown();
  EXPECT_EQ(ran.load(), 100);
  EXPECT_FALSE(runtime.spawn([&] { ++ran; }));
  runtime.after(1ms, [&] { ++ran; });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ran.load(), 100);
  // Blocking work the stopped runtime drops is answered as cancelled, not waited for.
  auto dropped = runtime.run_blocking<int>([&]() -> Result<int> { return ++ran; });
  EXPECT_EQ(dropped ? "(ran)" : dropped.error(), "blocking task failed: the task was cancelled");
  EXPECT_EQ(ran.load(), 100);
}

// Threads start as work arrives: tasks that wait for one another all get one, up to the size.
TEST(Runtime, PoolsGrowToTheirSizeAsWorkArrives) {
  constexpr int kTasks = 6;
  Runtime runtime(kTasks, kTasks);
  for (bool blocking : {false, true}) {
    std::atomic<int> started{0};
    std::promise<void> all_started;
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    auto meet = [&] {
      if (++started == kTasks) all_started.set_value();
      while (started.load() < kTasks && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    };
    for (int i = 0; i < kTasks; ++i) {
      if (blocking) {
        runtime.spawn_blocking(meet);
      } else {
        runtime.spawn(meet);
      }
    }
    EXPECT_EQ(all_started.get_future().wait_for(11s), std::future_status::ready) << "blocking: " << blocking;
  }
}

// Starts `allowed` threads, then fails as the system does when it has no more to give.
ThreadStarter failing_after(int allowed) {
  auto started = std::make_shared<std::atomic<int>>(0);
  return [started, allowed](std::function<void()> run) {
    if (++*started > allowed)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(run));
  };
}

// The timers' own thread is started as the pools' threads are. One that cannot start is refused in
// words and keeps nothing of its timer; the next timer tries the start again.
TEST(Runtime, ATimersThreadThatCannotStartIsRefusedAndTriedAgain) {
  auto asked = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> refused_ran{false};
  std::promise<void> fired;
  Runtime runtime(1, 1, [asked](std::function<void()> run) {
    if (++*asked == 1)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(run));
  });
  try {
    runtime.after(0ms, [&] { refused_ran = true; });
    ADD_FAILURE() << "a timer was taken with no thread to run it";
  } catch (const std::system_error& e) {
    EXPECT_STREQ(e.what(), "no thread could be started for the timer: Resource temporarily unavailable");
  }
  runtime.after(0ms, [&] { fired.set_value(); });
  EXPECT_EQ(fired.get_future().wait_for(10s), std::future_status::ready) << "the next timer never fired";
  runtime.shutdown();
  EXPECT_FALSE(refused_ran) << "the refused timer's callback ran";
}

// Each pool got one thread and it is held, and the timers got theirs; no other can be started. Work
// given meanwhile waits for the held thread, as work behind a busy thread does, and runs once it is
// let go.
TEST(Runtime, WorkNoOtherThreadCanStartForRunsOnceItsPoolsBusyThreadIsFree) {
  std::promise<void> release, task_held, job_held, fired;
  std::shared_future<void> released = release.get_future().share();
  auto ran = std::make_shared<std::promise<void>>();
  auto task_ran = ran->get_future();
  Runtime runtime(4, 4, failing_after(3));  // stopped first, while what its work uses still lives
  ASSERT_TRUE(runtime.spawn([&] {
    task_held.set_value();
    released.wait();
  }));
  runtime.spawn_blocking([&] {
    job_held.set_value();
    released.wait();
  });
  task_held.get_future().wait();
  job_held.get_future().wait();

  runtime.after(1ms, [&] { fired.set_value(); });
  bool taken = false;
  EXPECT_NO_THROW(taken = runtime.spawn([ran] { ran->set_value(); }));
  EXPECT_TRUE(taken);
  auto blocking = std::async(std::launch::async,
                             [&] { return runtime.run_blocking<int>([]() -> Result<int> { return 7; }); });

  release.set_value();
  // The bounded waits only end a hang.
  EXPECT_EQ(task_ran.wait_for(10s), std::future_status::ready) << "a task taken never ran";
  ASSERT_EQ(blocking.wait_for(10s), std::future_status::ready) << "blocking work taken never ran";
  auto answer = blocking.get();
  EXPECT_EQ(answer ? std::to_string(*answer) : answer.error(), "7");
  EXPECT_EQ(fired.get_future().wait_for(10s), std::future_status::ready) << "a timer's callback never ran";
}

// The task pool has no thread and none can be started when two timers fire: their callbacks wait
// for its first thread, started by the next task, and neither runs on the timers' thread, where the
// first, held, would keep the second timer from firing.
TEST(Runtime, ATimersCallbackThePoolHasNoThreadForWaitsForItsFirstThread) {
  std::atomic<bool> refusing{true};
  std::atomic<int> asked{0};
  std::promise<void> both_asked, release, first_ran, second_ran, task_ran;
  std::shared_future<void> released = release.get_future().share();
  Runtime runtime(2, 2, [&](std::function<void()> run) {
    const int ask = ++asked;  // the first is the timers' own thread
    if (ask == 3) both_asked.set_value();
    if (refusing && ask > 1)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(run));
  });
  runtime.after(1ms, [&] {
    first_ran.set_value();
    released.wait();
  });
  runtime.after(5ms, [&] { second_ran.set_value(); });
  EXPECT_EQ(both_asked.get_future().wait_for(10s), std::future_status::ready)
      << "the second timer was held back";
  auto first = first_ran.get_future();
  EXPECT_NE(first.wait_for(0s), std::future_status::ready) << "a callback ran with no task thread";

  refusing = false;
  release.set_value();
  ASSERT_TRUE(runtime.spawn([&] { task_ran.set_value(); }));
  EXPECT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(second_ran.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(task_ran.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace sorvel::app
