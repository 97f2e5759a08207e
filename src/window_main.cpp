// The window program, `sorvel-window`: the GTK + WebKitGTK window over the command core.
// Users start it through `sorvel`, which runs it for every command line that opens a window;
// it lives apart so that `sorvel invoke` and the other headless paths load no GUI library.
#include "src/app/lifecycle/exit_guard.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"
#include "src/commands/desktop/desktop_launch.hpp"
#include "src/commands/desktop/desktop_updates.hpp"
#include "src/shell/main_window.hpp"

namespace sorvel {
namespace {

// The desktop program from its entry to the end of the window's event loop. The arguments are the
// launch's own: GTK, the start-up links and the single-instance hand-over read them.
int run(int argc, char** argv) {
  namespace app = sorvel::app;
  namespace commands = sorvel::commands;
  // The configuration comes first, on its own thread and joined; the states, the guard, the
  // plug-ins and the commands are registered only once it is there.
  const int code = sorvel::shell::start_with_built_in_configuration([&](sorvel::appconfig::WindowStart start) {
    app::AppContext context;
    // The deep-link plug-in's own entry of the plug-in settings, looked up by its key.
    const auto& plugins = start.context->configuration.plugins;
    const auto entry = plugins.find("deep-link");
    const sorvel::json::Value deep_link_settings =
        entry == plugins.end() ? sorvel::json::Value() : entry->second;
    auto options = commands::program_startup_options();
    // A second launch hands over its links and brings this window forward.
    options.register_single_instance_guard =
        commands::single_instance_guard(argc, argv, deep_link_settings, [&context] {
          if (app::Shell* shell = context.shell)
            (void)shell->run_on_main_thread([shell] { shell->present_main_window(); });
        });
    app::start_application(context, options);
    // The set-up step sends the start-up links once the main window takes events.
    sorvel::shell::StartupLinks links;
    links.startup_links = [&]() -> std::optional<std::vector<std::string>> {
      return commands::startup_deep_links(argc, argv, deep_link_settings);
    };
    links.start_delivery = [&](std::vector<std::string> found) {
      commands::deliver_startup_deep_links(context, std::move(found));
    };
    const int ran = sorvel::shell::run_main_window(argc, argv, context, std::move(start), std::move(links));
    commands::release_single_instance_guard();
    return ran;
  });
  if (code == app::restart_exit_code) commands::restart_after_update(argc, argv);
  return code;
}

}  // namespace
}  // namespace sorvel

int main(int argc, char** argv) { return sorvel::run(argc, argv); }
