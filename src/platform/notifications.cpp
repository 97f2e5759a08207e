/*
 * Shows notifications by a blocking D-Bus call, or keeps them in a list guarded by a mutex.
 * Failures come back as sentences built from GLib's error text, which is copied before the error
 * is freed.
 */
#include "src/platform/notifications.hpp"

#include <gio/gio.h>

namespace sorvel::platform {

DesktopNotifier::DesktopNotifier(std::string application_name)
    : application_name_(std::move(application_name)) {}

Result<void> DesktopNotifier::show(const Notification& notification) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::string reason = error ? error->message : "unknown error";
    g_clear_error(&error);
    return make_error("Notifications are not available: no desktop session bus (" + reason + ").");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The null stands for an empty string array and `hints` for an empty dictionary. Building the
  // tuple uses up the builder, and the call below takes over the floating `parameters`, so neither
  // is freed here.
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", application_name_.c_str(), 0u, "", notification.title.c_str(),
                    notification.body.c_str(), nullptr, &hints, -1);
  // Holds up the calling thread for at most 5000 ms waiting for the reply.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify", parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    std::string reason = error ? error->message : "unknown error";
    g_clear_error(&error);
    return make_error("The notification could not be shown: " + reason + ".");
  }
  g_variant_unref(reply);
  return {};
}

Result<void> RecordingNotifier::show(const Notification& notification) {
  std::lock_guard lock(mutex_);
  shown_.push_back(notification);
  return {};
}

std::vector<Notification> RecordingNotifier::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace sorvel::platform
