// The typewriter mode's carriage-return feedback: the desktop has no haptics, so it only answers.
#include "src/app/arguments.hpp"
#include "src/commands/desktop/shell_commands.hpp"

namespace sorvel::commands {

namespace {

app::Answer typewriter_carriage_haptic(app::Call&) { return app::null_answer(); }

}  // namespace

void register_typewriter_commands(app::AppContext& app) {
  app::register_command(app, "typewriter_carriage_haptic", typewriter_carriage_haptic);
}

}  // namespace sorvel::commands
