// The three commands the dispatcher answers itself: what this desktop build can do, and
// an export report the desktop has no use for.
#include "src/app/arguments.hpp"
#include "src/commands/desktop/desktop_records.hpp"
#include "src/commands/desktop/shell_commands.hpp"

namespace sorvel::commands {

namespace {

app::Answer desktop_update_supported(app::Call& call) {
  const auto& supported = call.app().update_supported;
  return app::bool_answer(supported && supported());
}

app::Answer interface_zoom_supported(app::Call& call) {
  return app::bool_answer(call.window().label() == "main");
}

app::Answer native_export_event(app::Call& call) {
  (void)call.arg<ExportEvent>("event");  // read so a malformed event is refused; nothing is kept
  return app::null_answer();
}

}  // namespace

void register_inline_commands(app::AppContext& app) {
  app::register_command(app, "desktop_update_supported", desktop_update_supported);
  app::register_command(app, "interface_zoom_supported", interface_zoom_supported);
  app::register_command(app, "native_export_event", native_export_event);
}

}  // namespace sorvel::commands
