// Desktop notifications through the freedesktop notification service (D-Bus, via GIO).
// Commands take a Notifier so that tests can record instead of showing.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "json/result.hpp"

namespace sorvel::platform {

struct Notification {
  std::string title;
  std::string body;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual Result<void> show(const Notification& notification) = 0;
};

// Sends org.freedesktop.Notifications.Notify on the session bus. Fails with a sentence
// when there is no session bus or no notification service.
class DesktopNotifier final : public Notifier {
 public:
  explicit DesktopNotifier(std::string application_name = "Sorvel");
  Result<void> show(const Notification& notification) override;

 private:
  std::string application_name_;
};

// Keeps what it was asked to show; for tests.
class RecordingNotifier final : public Notifier {
 public:
  Result<void> show(const Notification& notification) override;
  std::vector<Notification> shown() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Notification> shown_;
};

}  // namespace sorvel::platform
