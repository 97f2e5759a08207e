#include "src/invoke.hpp"

#include <cstdio>
#include <string>

#include "src/app/dispatcher.hpp"
#include "src/app/startup.hpp"
#include "src/commands/all_commands.hpp"

namespace sorvel::app {

int run_invoke(int argc, char** argv) {
  if (argc < 1 || argc > 2) {
    std::fputs("usage: sorvel invoke NAME [JSON]\n", stderr);
    return 2;
  }
  JsonLinesEventSink events(stderr);
  Answer answer = make_error("");
  {
    AppContext app;
    app.set_event_sink(&events);
    auto options = commands::program_startup_options();
    options.register_single_instance_guard =
        nullptr;  // one command, no window: runs beside a running program
    start_application(app, options);
    answer = invoke_and_wait(app, CommandRequest{argv[0], argc == 2 ? argv[1] : "", false, nullptr});
  }  // the runtime stops here, so every event of the command is out before the answer
  if (!answer.ok()) {
    std::fprintf(stderr, "%s\n", answer.error().c_str());
    return 1;
  }
  std::printf("%s\n", answer.value().c_str());
  return 0;
}

}  // namespace sorvel::app
