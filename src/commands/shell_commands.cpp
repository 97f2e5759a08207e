/*
 * Registers six small commands under the names the front end calls. Confirming the exit is the one
 * with an effect: it marks the exit as allowed and then asks the shell to end. The others ignore
 * their call and give fixed answers.
 */
#include "src/commands/shell_commands.hpp"

#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"

namespace sorvel::commands {

namespace {

app::Answer confirm_app_exit(app::Call& call) {
  // The flag is set before the exit is requested, so whatever reads it during the exit finds it
  // true. Without an ExitState the request still goes out.
  if (auto* exit = call.app().states().find<app::ExitState>()) exit->exit_allowed.exchange(true);
  // Without a window there is no loop to end: the process ends after this answer.
  if (call.app().shell) call.app().shell->request_exit(0);
  return app::null_answer();
}

app::Answer cancel_app_exit(app::Call&) { return app::null_answer(); }

app::Answer book_folder_on_chromeos(app::Call&) { return app::bool_answer(false); }

app::Answer project_delete_mode(app::Call&) { return app::string_answer("trash"); }

// The answer is ready-made JSON text, not a serialized record, so its quoting and commas have to
// be kept valid by hand.
app::Answer snapshot_policy(app::Call&) {
  return std::string(R"({"keepEverythingHours":48,"oneADayForDays":30,"thenOneAWeek":true,"maxSnapshots":200})");
}

app::Answer typewriter_carriage_haptic(app::Call&) { return app::null_answer(); }

}  // namespace

void register_shell_commands(app::AppContext& app) {
  app::register_command(app, "confirm_app_exit", confirm_app_exit);
  app::register_command(app, "cancel_app_exit", cancel_app_exit);
  app::register_command(app, "book_folder_on_chromeos", book_folder_on_chromeos);
  app::register_command(app, "project_delete_mode", project_delete_mode);
  app::register_command(app, "snapshot_policy", snapshot_policy);
  app::register_command(app, "typewriter_carriage_haptic", typewriter_carriage_haptic);
}

}  // namespace sorvel::commands
