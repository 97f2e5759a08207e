/*
 * Points the session bus address at a socket that does not exist, asks the notifier to show a
 * message and expects an error result with a fixed opening.
 */
#include "src/platform/notifications.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sorvel::platform {
namespace {

// Without a session bus the notifier answers a sentence instead of failing hard.
TEST(Notifications, WithoutSessionBusTheFailureIsReported) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before `setenv`, which may invalidate the pointer; afterwards `saved` only tells
  // whether the variable was set.
  const std::string saved_value = saved ? saved : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sorvel-test-bus", 1);
  DesktopNotifier notifier;
  const auto shown = notifier.show({"Backup finished", "All books are safe."});
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.error().rfind("Notifications are not available: no desktop session bus (", 0), 0u)
      << shown.error();
  if (saved)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_value.c_str(), 1);
  else
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace sorvel::platform
