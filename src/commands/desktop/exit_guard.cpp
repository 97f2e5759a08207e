// The exit guard's commands: the front end confirms or cancels an exit it was asked about.
#include "src/app/arguments.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/shell_commands.hpp"

namespace sorvel::commands {

namespace {

app::Answer confirm_app_exit(app::Call& call) {
  call.state<app::ExitState>("state").exit_allowed.exchange(true);
  // Without a window there is no loop to end: the process ends after this answer.
  if (call.app().shell) call.app().shell->request_exit(0);
  return app::null_answer();
}

app::Answer cancel_app_exit(app::Call&) { return app::null_answer(); }

app::Answer set_app_exit_guard_ready(app::Call& call) {
  (void)call.arg<bool>("ready");  // accepted and not kept
  return app::null_answer();
}

}  // namespace

void register_exit_guard_commands(app::AppContext& app) {
  app::register_command(app, "confirm_app_exit", confirm_app_exit);
  app::register_command(app, "cancel_app_exit", cancel_app_exit);
  app::register_command(app, "set_app_exit_guard_ready", set_app_exit_guard_ready);
}

}  // namespace sorvel::commands
