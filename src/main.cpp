// Sorvel's entry point.
//   sorvel                     opens the main window (when this build has one)
//   sorvel invoke NAME [JSON]  runs one command without a window
//   sorvel --version
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "src/invoke.hpp"

#ifdef SORVEL_HAVE_WINDOW
#include "src/app/exit_guard.hpp"
#include "src/app/startup.hpp"
#include "src/commands/all_commands.hpp"
#include "src/commands/desktop_launch.hpp"
#include "src/commands/desktop_updates.hpp"
#include "src/shell/main_window.hpp"
#endif

namespace {

int print_usage(std::FILE* out) {
  std::fprintf(out, "Sorvel " SORVEL_VERSION
                    "\n"
                    "usage: sorvel                      open the main window\n"
                    "       sorvel invoke NAME [JSON]   run one command without a window; the answer is\n"
                    "                                   printed as JSON, events as JSON lines on stderr\n"
                    "       sorvel --version\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("Sorvel " SORVEL_VERSION);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "invoke") == 0) return sorvel::app::run_invoke(argc - 2, argv + 2);
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return print_usage(stdout);
  }
#ifdef SORVEL_HAVE_WINDOW
  namespace app = sorvel::app;
  namespace commands = sorvel::commands;
  int code = 0;
  {
    app::AppContext context;
    auto options = commands::program_startup_options();
    // A second launch hands over its links and brings this window forward.
    options.register_single_instance_guard = commands::single_instance_guard(argc, argv, [&context] {
      if (app::Shell* shell = context.shell)
        (void)shell->run_on_main_thread([shell] { shell->present_main_window(); });
    });
    app::start_application(context, options);
    commands::deliver_startup_deep_links(context, argc, argv);
    code = sorvel::shell::run_main_window(argc, argv, context);
    commands::release_single_instance_guard();
  }
  if (code == app::restart_exit_code) commands::restart_after_update(argc, argv);
  return code;
#else
  std::puts("Sorvel " SORVEL_VERSION
            "\n"
            "This build has no desktop window. Commands run without one:");
  return print_usage(stdout);
#endif
}
