// The guarded steps of the World Markdown import's review and history: the arguments are read
// (the World the front end holds as a whole World), then the editing-session guard runs around
// the import store, which answers as an unbuilt feature until it lands.
#include "src/commands/world/world_markdown_guards.hpp"

#include "model/style/feature_records.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/dispatcher.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_frame.hpp"

namespace sorvel::commands {
namespace {

Result<std::string> markdown_import_store(app::Call& call) {
  return make_error(app::not_available_text(call.command()));
}

app::Answer world_markdown_prepare(app::Call& call) {
  (void)path_arg(call, "worldFile");
  (void)call.arg<model::World>("expected");
  (void)call.arg<std::vector<std::string>>("sources");
  (void)call.arg<std::vector<model::markdown_import::Choice>>("choices");
  auto& state = call.state<app::CollabState>("state");
  return run_session_guarded<std::string>(state, [&] { return markdown_import_store(call); });
}

app::Answer world_markdown_history(app::Call& call) {
  (void)path_arg(call, "worldFile");
  (void)call.arg<model::World>("expected");
  auto& state = call.state<app::CollabState>("state");
  return run_session_guarded<std::string>(state, [&] { return markdown_import_store(call); });
}

}  // namespace

void register_world_markdown_guard_commands(app::AppContext& app) {
  app::register_command(app, "world_markdown_prepare", world_markdown_prepare);
  app::register_command(app, "world_markdown_history", world_markdown_history);
}

}  // namespace sorvel::commands
