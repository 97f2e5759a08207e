// Sorvel's entry point.
//   sorvel                     opens the main window (when this build has one)
//   sorvel invoke NAME [JSON | - | @FILE]  runs one command without a window
//   sorvel invoke --lines      runs several, one JSON line each
//   sorvel --version
// The window is its own program, `sorvel-window`, beside this one: a headless command starts
// without loading GTK, WebKitGTK or the media libraries they bring.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "src/invoke.hpp"

namespace {

int print_usage(std::FILE* out) {
  std::fprintf(out, "Sorvel " SORVEL_VERSION
                    "\n"
                    "usage: sorvel                                 open the main window\n"
                    "       sorvel invoke NAME [JSON | - | @FILE]  run one command without a window; its\n"
                    "                                              arguments as text, from stdin (-) or a\n"
                    "                                              file; the answer is printed as JSON,\n"
                    "                                              events as JSON lines on stderr\n"
                    "       sorvel invoke --lines                  several commands, one JSON line each on\n"
                    "                                              stdin: {\"command\":NAME,\"args\":{...}};\n"
                    "                                              one {\"ok\":...} or {\"error\":...} line out\n"
                    "       sorvel --version\n");
  return 0;
}

#ifdef SORVEL_HAVE_WINDOW
// Replaces this process with the window program found next to this one, with the same
// arguments (deep links, the single-instance hand-over). Returns only when that fails.
int run_window_program(char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "The window program cannot be found: %s.\n", ec.message().c_str());
    return 1;
  }
  const std::filesystem::path window = self.parent_path() / "sorvel-window";
  ::execv(window.c_str(), argv);
  std::fprintf(stderr, "The window program %s could not be started: %s.\n", window.c_str(),
               std::strerror(errno));
  return 1;
}
#endif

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
  return run_window_program(argv);
#else
  std::puts("Sorvel " SORVEL_VERSION
            "\n"
            "This build has no desktop window. Commands run without one:");
  return print_usage(stdout);
#endif
}
