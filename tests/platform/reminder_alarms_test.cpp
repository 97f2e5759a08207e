// The reminders' timers: one per reminder still to come, shown when it fires, all stopped when
// the list is replaced; and GLib's timers on a loop of the test's own.
#include "src/platform/reminder_alarms.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>

namespace sorvel::platform {
namespace {

// Timers that fire when the test says so; a stopped timer can still be fired, as one that was
// already due when it was stopped.
struct FakeTimers : TimerSource {
  std::uint64_t start(std::chrono::milliseconds delay, std::function<void()> fire) override {
    started.emplace(++last, std::make_pair(delay, std::move(fire)));
    return last;
  }
  void stop(std::uint64_t id) override { stopped.push_back(id); }
  std::uint64_t last = 0;
  std::map<std::uint64_t, std::pair<std::chrono::milliseconds, std::function<void()>>> started;
  std::vector<std::uint64_t> stopped;
};

std::vector<std::string> titles(const RecordingNotifier& notifier) {
  std::vector<std::string> out;
  for (const auto& shown : notifier.shown()) out.push_back(shown.title + "|" + shown.body);
  return out;
}

TEST(AlarmSchedule, EachComingReminderHasATimerAndAReplacedListShowsNothingMore) {
  FakeTimers timers;
  RecordingNotifier notifier;
  std::int64_t now = 1'700'000'000'000;
  AlarmSchedule schedule(timers, notifier, [&] { return now; });

  schedule.replace({{now + 60'000, {"Write", "Five hundred words"}},
                    {now, {"Now", "already due"}},
                    {now - 1, {"Past", "gone"}},
                    {now + 3'600'000, {"Later", "Read it back"}}});
  ASSERT_EQ(timers.started.size(), 2u);
  EXPECT_EQ(timers.started.at(1).first, std::chrono::milliseconds(60'000));
  EXPECT_EQ(timers.started.at(2).first, std::chrono::milliseconds(3'600'000));
  timers.started.at(1).second();
  timers.started.at(1).second();  // a timer fires once; a second call shows nothing
  EXPECT_EQ(titles(notifier), (std::vector<std::string>{"Write|Five hundred words"}));

  // Only the timer still waiting is stopped; a stale one that fires anyway shows nothing.
  now += 120'000;
  schedule.replace({{now + 1'000, {"Next", "soon"}}});
  EXPECT_EQ(timers.stopped, (std::vector<std::uint64_t>{2}));
  timers.started.at(2).second();
  timers.started.at(3).second();
  EXPECT_EQ(titles(notifier), (std::vector<std::string>{"Write|Five hundred words", "Next|soon"}));

  // An empty list stops everything.
  schedule.replace({{now + 5'000, {"Dropped", ""}}});
  schedule.replace({});
  EXPECT_EQ(timers.stopped, (std::vector<std::uint64_t>{2, 4}));
}

TEST(GlibTimerSource, FiresOnTheLoopOnceAndNotAfterItIsStopped) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GlibTimerSource timers;
  int fired = 0, stopped_fired = 0;
  const auto stopped = timers.start(std::chrono::milliseconds(5), [&] { ++stopped_fired; });
  timers.stop(stopped);
  timers.start(std::chrono::milliseconds(20), [&] {
    ++fired;
    g_main_loop_quit(loop);
  });
  g_main_loop_run(loop);
  // Give a wrongly repeating timer the chance to fire again.
  const auto until = g_get_monotonic_time() + 60'000;
  while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  g_main_loop_unref(loop);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(stopped_fired, 0);
}

}  // namespace
}  // namespace sorvel::platform
