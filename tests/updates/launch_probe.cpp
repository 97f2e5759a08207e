// A stand-in for the program's window start, for the single-instance test: takes the
// guard like the window does and prints what a later launch hands over.
//   launch_probe [ARGS...]   first launch: prints "ready", then the first event and "forward"
//                            later launch: hands over and exits 0 without printing
#include <chrono>
#include <cstdio>
#include <thread>

#include "src/app/app_context.hpp"
#include "src/app/events.hpp"
#include "src/appconfig/app_configuration.hpp"
#include "src/commands/desktop/desktop_launch.hpp"

int main(int argc, char** argv) {
  sorvel::app::RecordingEventSink events;
  bool forward = false;
  {
    sorvel::app::AppContext app(1, 1);
    app.set_event_sink(&events);
    // The deep-link plug-in's entry, as the window takes it from its configuration.
    const auto plugins = sorvel::appconfig::build_configuration().plugins;
    sorvel::commands::single_instance_guard(argc, argv, plugins.at("deep-link"), [&] { forward = true; })(app);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 200 && events.events().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sorvel::commands::release_single_instance_guard();
  }
  for (const auto& event : events.events())
    std::printf("%s %s\n", event.name.c_str(), event.payload_json.c_str());
  if (forward) std::printf("forward\n");
  return 0;
}
