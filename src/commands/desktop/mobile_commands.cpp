// The Android build's document and return-loop commands as the desktop answers them:
// each keeps its argument contract and input limits, then refuses with one sentence.
#include <string>

#include "src/app/arguments.hpp"
#include "src/commands/desktop/shell_commands.hpp"

namespace sorvel::commands {

namespace {

constexpr std::string_view android_only = "Android document access is only available in the Android app.";

// The desktop side of a mobile request: it runs where blocking work runs, like the
// Android bridge does, and always refuses.
app::Answer run_mobile_request(app::Call& call) {
  // The task always fails, so the command's answer is the error taken below: the Android sentence,
  // or whatever failure run_blocking itself reports.
  auto answer = call.app().runtime().run_blocking<std::string>(
      []() -> Result<std::string> { return make_error(std::string(android_only)); });
  if (!answer) return std::move(answer).take_error();
  return std::move(answer).value();
}

// The argument is read for its check alone: a missing or mistyped `uri` ends the command before a
// blocking task is started.
app::Answer android_import_document(app::Call& call) {
  (void)call.arg<std::string>("uri");
  return run_mobile_request(call);
}

app::Answer android_prepare_export(app::Call& call) {
  (void)call.arg<std::string>("uri");
  return run_mobile_request(call);
}

app::Answer android_share_document(app::Call& call) {
  (void)call.arg<std::string>("uri");
  return run_mobile_request(call);
}

// Arguments are checked in the order of these lines, so of several bad ones the first is reported.
// Only `sourcePath` may be left out.
app::Answer android_finish_export(app::Call& call) {
  (void)call.arg<std::string>("uri");
  (void)call.arg<std::string>("path");
  (void)call.optional_arg<std::string>("sourcePath");
  return run_mobile_request(call);
}

app::Answer android_open_notification_settings(app::Call& call) { return run_mobile_request(call); }

// The flag must be a boolean, yet either value leads to the same refusal.
app::Answer android_notification_permission(app::Call& call) {
  (void)call.arg<bool>("request");
  return run_mobile_request(call);
}

app::Answer android_reminders_replace(app::Call& call) {
  auto reminders = call.arg<std::string>("reminders");
  // The limit counts bytes of the text, which is not parsed here: 16384 bytes pass, 16385 do not.
  // It is tested before the blocking task, so an oversized list gets this sentence and not the
  // Android one.
  if (reminders.size() > 16384) return make_error("Too many reminders.");
  return run_mobile_request(call);
}

app::Answer android_widget_snapshot(app::Call& call) {
  auto snapshot = call.arg<std::string>("snapshot");
  // Bytes again, not characters: 4096 two-byte letters just fit in 8192, one more is refused.
  if (snapshot.size() > 8192) return make_error("The widget snapshot is too large.");
  return run_mobile_request(call);
}

}  // namespace

// The handlers are local to this file, so these names are the only way to reach them; a changed
// string cuts off the front end's call.
void register_mobile_commands(app::AppContext& app) {
  app::register_command(app, "android_import_document", android_import_document);
  app::register_command(app, "android_prepare_export", android_prepare_export);
  app::register_command(app, "android_share_document", android_share_document);
  app::register_command(app, "android_finish_export", android_finish_export);
  app::register_command(app, "android_open_notification_settings", android_open_notification_settings);
  app::register_command(app, "android_notification_permission", android_notification_permission);
  app::register_command(app, "android_reminders_replace", android_reminders_replace);
  app::register_command(app, "android_widget_snapshot", android_widget_snapshot);
}

}  // namespace sorvel::commands
