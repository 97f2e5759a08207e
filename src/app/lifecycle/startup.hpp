// Start-up: registers the managed states, the single-instance guard and the plug-ins in
// their fixed order, and attaches every feature's command handlers. Runs once, before
// the first command can arrive; the window and `sorvel invoke` both start here.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "src/app/app_context.hpp"
#include "src/app/lifecycle/ornament_folder.hpp"

namespace sorvel::app {

struct StartupOptions {
  // The value of SORVEL_INSTANCE, absent when unset.
  std::optional<std::string> instance_variable;
  // Registers the single-instance guard; called unless instance_variable holds text
  // that is not blank. Empty: no guard is available (e.g. `sorvel invoke`).
  std::function<void(AppContext&)> register_single_instance_guard;
  // Registers the self-update state (after the guard); empty until that module is built.
  std::function<void(AppContext&)> register_update_state;
  // Attaches the command handlers (commands::register_all_commands in the program).
  std::function<void(AppContext&)> register_commands;
};

// Reads SORVEL_INSTANCE from the environment into the options.
StartupOptions startup_options_from_environment();

// True when the single-instance guard is to be registered: the variable is unset, not
// valid UTF-8, empty or only white space.
bool single_instance_guard_wanted(const std::optional<std::string>& instance_variable);

// States 1-6, the guard, UpdateState, the plug-ins, then the handlers. The ornament folder is the
// set-up step's (setup_step.hpp); a run without a window resolves it itself.
void start_application(AppContext& app, const StartupOptions& options);

// Resolves "resources/ornaments" beside the program and fills ornament_folder() when it exists.
void resolve_ornament_folder();

}  // namespace sorvel::app
