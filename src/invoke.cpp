#include "src/invoke.hpp"

#include <cstdio>
#include <mutex>
#include <string>

#include "src/app/dispatcher.hpp"
#include "src/app/parsed_payload.hpp"
#include "src/app/startup.hpp"
#include "src/commands/all_commands.hpp"

namespace sorvel::app {

namespace {

// Prints each event as one JSON line on standard error, as it happens.
class StderrEventSink final : public EventSink {
 public:
  Result<void> emit(std::string_view name, std::string_view payload_json) override {
    if (auto checked = check_event_name(name); !checked) return checked;
    std::string line = "{\"event\":" + write_json_string(name) + ",\"payload\":";
    line.append(payload_json.empty() ? "null" : payload_json).append("}\n");
    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return {};
  }

 private:
  std::mutex mutex_;
};

}  // namespace

int run_invoke(int argc, char** argv) {
  if (argc < 1 || argc > 2) {
    std::fputs("usage: sorvel invoke NAME [JSON]\n", stderr);
    return 2;
  }
  StderrEventSink events;
  Answer answer = make_error("");
  {
    AppContext app;
    app.set_event_sink(&events);
    StartupOptions options;  // one command, no window: no single-instance guard
    options.register_commands = commands::register_all_commands;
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
