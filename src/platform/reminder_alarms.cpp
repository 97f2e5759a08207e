#include "src/platform/reminder_alarms.hpp"

#include <glib.h>

#include <limits>

namespace sorvel::platform {

namespace {

gboolean fire_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void forget(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

std::uint64_t GlibTimerSource::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  auto* data = new std::function<void()>(std::move(fire));
  const auto ms = std::max<std::int64_t>(0, delay.count());
  // Millisecond timers reach some 49 days; later ones are counted in seconds.
  if (ms <= std::numeric_limits<guint>::max())
    return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), fire_once, data, forget);
  const auto seconds = std::min<std::int64_t>(ms / 1000, std::numeric_limits<guint>::max());
  return g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, static_cast<guint>(seconds), fire_once, data, forget);
}

void GlibTimerSource::stop(std::uint64_t id) { g_source_remove(static_cast<guint>(id)); }

AlarmSchedule::AlarmSchedule(TimerSource& timers, Notifier& notifier, std::function<std::int64_t()> now_ms)
    : timers_(timers), notifier_(notifier), now_ms_(std::move(now_ms)) {}

AlarmSchedule::~AlarmSchedule() {
  std::lock_guard lock(shared_->mutex);
  stop_waiting();
}

void AlarmSchedule::stop_waiting() {
  for (auto id : shared_->waiting) timers_.stop(id);
  shared_->waiting.clear();
}

void AlarmSchedule::replace(std::vector<Alarm> alarms) {
  std::lock_guard lock(shared_->mutex);
  stop_waiting();
  const std::int64_t now = now_ms_();
  for (auto& alarm : alarms) {
    if (alarm.at_ms <= now) continue;
    // The timer may already be due while this list is replaced: it shows its notification only
    // when it is still one of the waiting timers.
    auto id = std::make_shared<std::uint64_t>(0);
    auto fire = [shared = std::weak_ptr<Shared>(shared_), id, &notifier = notifier_,
                 notification = std::move(alarm.notification)] {
      auto alive = shared.lock();
      if (!alive) return;
      {
        std::lock_guard held(alive->mutex);
        if (!alive->waiting.erase(*id)) return;
      }
      (void)notifier.show(notification);  // a desktop without a notification service shows nothing
    };
    *id = timers_.start(std::chrono::milliseconds(alarm.at_ms - now), std::move(fire));
    shared_->waiting.insert(*id);
  }
}

std::int64_t unix_time_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace sorvel::platform
