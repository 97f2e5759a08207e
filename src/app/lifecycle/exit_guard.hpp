// The exit guard: the application stays open when something asks it to end, until the
// front end has confirmed the exit with `confirm_app_exit`. The window calls these two
// from its event loop.
#pragma once

#include <optional>

#include "src/app/app_context.hpp"

namespace sorvel::app {

// The code with which the application restarts itself (after an update); never held.
inline constexpr int restart_exit_code = 2147483647;

// An exit was requested (window closed, quit, request_exit). Answers true when the exit
// must be prevented; the front end then receives "app-exit-requested" with a null payload.
bool on_exit_requested(AppContext& app, std::optional<int> code);

// The event loop is about to end: stops the ambient sound server if one runs.
void on_exit(AppContext& app);

// One run event of the window's loop: an exit request (with its code, if any), the exit
// itself, or anything else.
struct RunEvent {
  enum class Kind { ExitRequested, Exit, Other };
  Kind kind = Kind::Other;
  std::optional<int> code;
};

// The window's run-event callback: an exit request answers true when it must be prevented
// (`on_exit_requested`), the exit runs `on_exit`; every other event is ignored.
bool run_event_handler(AppContext& app, const RunEvent& event);

}  // namespace sorvel::app
