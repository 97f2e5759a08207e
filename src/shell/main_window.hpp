// The desktop window: GTK 3 and WebKitGTK 4.1. The only code of Sorvel that includes GTK.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/app/app_context.hpp"
#include "src/appconfig/app_module.hpp"

namespace sorvel::shell {

// Start-up's first steps with the built-in configuration and the embedded front end (see
// appconfig::start_window_program): `rest` runs only once the configuration is built and joined.
int start_with_built_in_configuration(const std::function<int(appconfig::WindowStart)>& rest);

// Opens the main window of `start` on the embedded front end and runs the event loop on the calling
// (main) thread until the application exits; returns the exit code. Without a display it
// says so on standard error and returns 1.
//
// Environment, for tests and benchmarks only:
//   SORVEL_E2E_REPORT=DIR     when the first page has settled, write DIR/report.json and a
//                             snapshot DIR/window.png, then end (exit code 0).
//   SORVEL_STARTUP_TIMING=1   print the time from process start to the first painted page.
//   SORVEL_EXIT_AFTER_PAINT=1 end right after the first page has painted.
//
// The deep-link service's share of the set-up step (see app::SetupShell).
struct StartupLinks {
  std::function<std::optional<std::vector<std::string>>()> startup_links;
  std::function<void(std::vector<std::string>)> start_delivery;
};

// The set-up step (app::setup_hook) runs once the toolkit is up: the main window of the kept
// entry, the ornament folder, the start-up links; then the loop runs.
int run_main_window(int argc, char** argv, app::AppContext& app, appconfig::WindowStart start,
                    StartupLinks links = {});

}  // namespace sorvel::shell
