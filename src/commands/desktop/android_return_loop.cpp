// The Android build's return-loop commands as the desktop answers them (notification permission
// and settings, writing reminders, the home-screen widget): each keeps its argument contract and
// input limits, then refuses with one sentence.
#include <string>
#include <utility>

#include "src/app/arguments.hpp"
#include "src/commands/desktop/mobile_requests.hpp"
#include "src/commands/desktop/shell_commands.hpp"

namespace sorvel::commands {

MobileRequest open_notification_settings_request() { return {"openNotificationSettings", ""}; }

MobileRequest notification_permission_request(bool request) {
  // The flag travels as text, since a request carries its data as a string: true becomes "1" and
  // false "0".
  return {"notificationPermission", request ? "1" : "0"};
}

MobileRequest reminders_replace_request(std::string reminders) {
  return {"replaceReminders", std::move(reminders)};
}

MobileRequest widget_snapshot_request(std::string snapshot) {
  return {"writeWidgetSnapshot", std::move(snapshot)};
}

// The return-loop bridge.
app::Answer run_mobile_request(app::Call& call, MobileRequest request) {
  // The handlers below end here once their arguments are read and within limits. The request is
  // moved on, so its payload, which can be thousands of bytes, is not copied again.
  return refuse_on_blocking_pool(call, std::move(request));
}

namespace {

app::Answer android_open_notification_settings(app::Call& call) {
  return run_mobile_request(call, open_notification_settings_request());
}

app::Answer android_notification_permission(app::Call& call) {
  return run_mobile_request(call, notification_permission_request(call.arg<bool>("request")));
}

app::Answer android_reminders_replace(app::Call& call) {
  auto reminders = call.arg<std::string>("reminders");
  // The limit counts bytes, not reminders or characters: 16384 bytes pass, 16385 are refused, and
  // text outside ASCII reaches it sooner. The check must come before the move below, which gives
  // the string away.
  if (reminders.size() > 16384) return make_error("Too many reminders.");
  return run_mobile_request(call, reminders_replace_request(std::move(reminders)));
}

app::Answer android_widget_snapshot(app::Call& call) {
  auto snapshot = call.arg<std::string>("snapshot");
  // Also counted in bytes, with half the room reminders get: 8192 pass, 8193 do not. An oversized
  // snapshot is answered here and never becomes a request.
  if (snapshot.size() > 8192) return make_error("The widget snapshot is too large.");
  return run_mobile_request(call, widget_snapshot_request(std::move(snapshot)));
}

}  // namespace

// The handlers have internal linkage, so this registration is what makes them reachable from
// outside.
void register_android_return_loop_commands(app::AppContext& app) {
  app::register_command(app, "android_open_notification_settings", android_open_notification_settings);
  app::register_command(app, "android_notification_permission", android_notification_permission);
  app::register_command(app, "android_reminders_replace", android_reminders_replace);
  app::register_command(app, "android_widget_snapshot", android_widget_snapshot);
}

}  // namespace sorvel::commands
