/*
 * Connects process start to the single-instance guard and to deep links. The first function
 * returns a closure that, when run with the app context, either keeps the guard for this process
 * or ends the process because another instance took the launch over. Links from this process's own
 * command line go separately: they are extracted first and emitted later, when the caller asks for
 * it.
 */
#include "src/commands/desktop/desktop_launch.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/platform/deep_links.hpp"
#include "src/platform/single_instance.hpp"

namespace sorvel::commands {
namespace {

// The guard lives as long as the process: later launches may come at any time.
std::unique_ptr<platform::SingleInstanceGuard>& held_guard() {
  static std::unique_ptr<platform::SingleInstanceGuard> guard;
  return guard;
}

}  // namespace

std::function<void(app::AppContext&)> single_instance_guard(int argc, char** argv,
                                                            const json::Value& deep_link_settings,
                                                            std::function<void()> bring_main_window_forward) {
  // Copied because the closure runs later and should not depend on argv.
  std::vector<std::string> arguments(argv, argv + argc);
  return
      [arguments = std::move(arguments), schemes = platform::deep_link_schemes(deep_link_settings),
       bring = std::move(bring_main_window_forward)](app::AppContext& app) {
        auto folder = platform::single_instance_folder();
        if (!folder) {
          std::fprintf(stderr, "Sorvel runs without its single-instance guard: %s\n", folder.error().c_str());
          return;
        }
        std::error_code ec;
        // With an error code this call does not throw; on failure the folder is an empty string
        // and startup goes on.
        const std::string working_folder = std::filesystem::current_path(ec).string();
        // The callback holds the app by reference, so the app must outlive the guard; the schemes
        // and the function are copies of its own.
        auto start = platform::start_single_instance(
            *folder, {arguments, working_folder}, [&app, schemes, bring](platform::SecondLaunch launch) {
              platform::handle_second_instance(
                  launch, schemes,
                  [&app](std::string_view name, std::string_view payload) { (void)app.emit(name, payload); },
                  bring);
            });
        if (!start) {
          std::fprintf(stderr, "Sorvel runs without its single-instance guard: %s\n", start.error().c_str());
          return;
        }
        // _exit skips exit handlers and static destructors, so buffered output has to be flushed
        // by hand first.
        if (start->handed_over) {
          // The running Sorvel has this launch's links; nothing of ours is open yet.
          std::fflush(nullptr);
          ::_exit(0);
        }
        // Left in the local result, the guard would be destroyed on return.
        held_guard() = std::move(start->guard);
      };
}

// Does nothing if no guard is held, so a repeated call is harmless.
void release_single_instance_guard() { held_guard().reset(); }

std::vector<std::string> startup_deep_links(int argc, char** argv, const json::Value& deep_link_settings) {
  std::vector<std::string> arguments(argc > 1 ? argv + 1 : argv, argv + argc);
  return platform::deep_links_in(arguments, platform::deep_link_schemes(deep_link_settings));
}

void deliver_startup_deep_links(app::AppContext& app, std::vector<std::string> links) {
  platform::deliver_startup_deep_links(
      [&app](std::string_view name, std::string_view payload) { (void)app.emit(name, payload); },
      std::move(links));
}

}  // namespace sorvel::commands
