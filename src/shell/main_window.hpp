// The desktop window: GTK 3 and WebKitGTK 4.1. The only code of Sorvel that includes GTK.
#pragma once

#include <functional>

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
// `on_open` runs once the window takes the application's events (before that they are
// dropped): the place to start anything that emits to the page, such as start-up links.
int run_main_window(int argc, char** argv, app::AppContext& app, appconfig::WindowStart start,
                    std::function<void()> on_open = {});

}  // namespace sorvel::shell
