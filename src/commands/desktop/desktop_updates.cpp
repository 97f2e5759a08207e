/*
 * Answers the self-update commands and, after the event loop has ended, replaces this process with
 * the updated program. The commands share the UpdateState that register_desktop_update_state adds,
 * so that must have run before one is called. Each hands the state and the same updater builder to
 * the updates module and turns a failed result into the command's error. An install only requests
 * an exit with the restart code; the exchange of programs is left to restart_after_update.
 */
#include "src/commands/desktop/desktop_updates.hpp"

#include <cstdio>
#include <cstdlib>

#include "src/app/arguments.hpp"
#include "src/app/channels.hpp"
#include "src/updates/desktop_updates.hpp"
#include "src/updates/program_file.hpp"
#include "src/updates/update_settings.hpp"

namespace sorvel::commands {
namespace {

// The front end's progress channel, which must be given.
std::string channel_event_name(app::Call& call, std::string_view key) {
  const json::Value* value = app::find_argument(call, key);
  if (value == nullptr)
    throw app::ArgumentError(
        app::invalid_args_text(key, call.command(), app::missing_key_message(call.command(), key)));
  return app::channel_event_name(call, key, *value);
}

app::Answer desktop_update_check(app::Call& call) {
  auto& state = call.state<updates::UpdateState>("state");
  auto status = updates::check_for_update(state, updates::configured_update_supported(),
                                          updates::build_configured_updater);
  if (!status) return std::move(status).take_error();
  return app::record_answer(*status);
}

app::Answer desktop_update_download(app::Call& call) {
  // Read first, so that a missing channel ends the command before a download begins.
  const std::string channel = channel_event_name(call, "onProgress");
  auto& state = call.state<updates::UpdateState>("state");
  app::AppContext& app = call.app();
  // The progress callback borrows `channel` and `app` from this frame, so it must not be called
  // once download_update has returned.
  auto done = updates::download_update(
      state, updates::build_configured_updater, [&](const updates::DownloadProgress& progress) {
        (void)app.emit(channel, json::write_compact(progress));  // an undelivered message is dropped
      });
  if (!done) return std::move(done).take_error();
  return app::null_answer();
}

app::Answer desktop_update_install(app::Call& call) {
  auto& state = call.state<updates::UpdateState>("state");
  app::AppContext& app = call.app();
  auto done = updates::install_update(state, updates::build_configured_updater, [&app] {
    // The exit guard lets the restart code pass; the program then starts the new file.
    // Without a window (`sorvel invoke`) the new program simply runs next time.
    if (app.shell != nullptr) app.shell->request_exit(updates::kRestartExitCode);
  });
  if (!done) return std::move(done).take_error();
  return app::null_answer();
}

}  // namespace

void register_desktop_update_state(app::AppContext& app) {
  app.states().add<updates::UpdateState>("UpdateState", std::make_shared<updates::UpdateState>());
  // Stores the function and not its result: desktop_update_supported calls it anew for each
  // request.
  app.update_supported = updates::configured_update_supported;
}

void register_desktop_update_commands(app::AppContext& app) {
  app::register_command(app, "desktop_update_check", desktop_update_check);
  app::register_command(app, "desktop_update_download", desktop_update_download);
  app::register_command(app, "desktop_update_install", desktop_update_install);
}

void restart_after_update(int argc, char** argv) {
  auto program = updates::running_program_file();
  if (!program) {
    std::fprintf(stderr, "%s\n", program.error().c_str());
    return;
  }
  std::vector<std::string> arguments(argv, argv + argc);
  // With argc 0 there is no argv[0] to pass on, and the program's own path takes its place.
  if (arguments.empty()) arguments.push_back(program->string());
  // A successful exec leaves nothing to return to, hence a plain Error and not a Result.
  const Error failed = updates::exec_program(*program, arguments);
  std::fprintf(stderr, "%s\n", failed.message.c_str());
}

}  // namespace sorvel::commands
