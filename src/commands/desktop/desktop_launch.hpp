// The program's launch as the desktop sees it: one running Sorvel per user, and the
// sorvel:// links it was started with. The window's start (main) wires these in:
//
//   auto options = commands::program_startup_options();
//   options.register_single_instance_guard =
//       commands::single_instance_guard(argc, argv, deep_link_settings,
//                                       [] { /* show, unminimize, focus "main" */ });
//   app::start_application(app, options);
//   ... in the set-up step, once the main window exists:
//   commands::deliver_startup_deep_links(app, commands::startup_deep_links(argc, argv, deep_link_settings));
//   ... when the window's loop has ended, before `app` goes:
//   commands::release_single_instance_guard();
//
// `deep_link_settings` is the deep-link plug-in's entry of the configuration's plug-in settings.
//
// `sorvel invoke` uses neither: one command never hands itself to a running window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "json/value.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

// For StartupOptions::register_single_instance_guard. Takes the guard; when another
// Sorvel of this user already runs, hands it this launch's arguments and working folder
// and ends this process with status 0. The running one then reports the links among
// them (links of the schemes of `deep_link_settings`) as "deep-link-received" and calls
// `bring_main_window_forward` (from the guard's thread). When the guard cannot be taken (no private folder,
// say), says why on standard error and runs without it.
std::function<void(app::AppContext&)> single_instance_guard(int argc, char** argv,
                                                            const json::Value& deep_link_settings,
                                                            std::function<void()> bring_main_window_forward);

// Stops answering later launches and frees the lock (their handler uses `app`).
void release_single_instance_guard();

// The links among this launch's arguments, in their order: those of the schemes that the
// deep-link plug-in's settings list.
std::vector<std::string> startup_deep_links(int argc, char** argv, const json::Value& deep_link_settings);

// The links reach the page as one "deep-link-received", 500 ms from now, from a thread of
// their own. No links, no event.
void deliver_startup_deep_links(app::AppContext& app, std::vector<std::string> links);

}  // namespace sorvel::commands
