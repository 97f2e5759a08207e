// Reminders while the program runs: one timer per reminder, which shows it as a desktop
// notification when its time comes. Replacing the list stops the earlier timers first.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "src/platform/notifications.hpp"

namespace sorvel::platform {

// One-shot timers on some event loop; tests drive their own.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Calls `fire` once after `delay`; answers the timer's id.
  virtual std::uint64_t start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  // Stops a timer that has not fired yet.
  virtual void stop(std::uint64_t id) = 0;
};

// Timers of GLib's default main context (the window's loop); they fire on its thread.
class GlibTimerSource final : public TimerSource {
 public:
  std::uint64_t start(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void stop(std::uint64_t id) override;
};

// A notification and when to show it, in milliseconds since the Unix epoch.
struct Alarm {
  std::int64_t at_ms = 0;
  Notification notification;
};

class AlarmSchedule {
 public:
  AlarmSchedule(TimerSource& timers, Notifier& notifier, std::function<std::int64_t()> now_ms);
  ~AlarmSchedule();
  AlarmSchedule(const AlarmSchedule&) = delete;
  AlarmSchedule& operator=(const AlarmSchedule&) = delete;

  // Stops every timer still waiting, then starts one for each alarm whose time is still to
  // come; an alarm whose time has passed is not shown.
  void replace(std::vector<Alarm> alarms);

 private:
  struct Shared {
    std::mutex mutex;
    std::set<std::uint64_t> waiting;
  };
  void stop_waiting();

  TimerSource& timers_;
  Notifier& notifier_;
  std::function<std::int64_t()> now_ms_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The wall clock in milliseconds since the Unix epoch.
std::int64_t unix_time_ms();

}  // namespace sorvel::platform
