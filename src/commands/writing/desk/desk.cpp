/*
 * Reads and writes a book's desk record through the desk store. Both writing commands first pass
 * the path through require_project_folder and use the folder it returns; the reading command hands
 * the path straight to the store. Each of them answers with a whole desk record, so after a write
 * the caller sees what was stored.
 */
#include "src/commands/writing/desk/desk.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/persistence/desk/desk_store.hpp"

namespace sorvel::commands {
namespace {

app::Answer desk_get(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  return app::record_answer(persistence::load_desk(project));
}

app::Answer desk_set(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto desk = call.arg<model::Desk>("desk");
  auto folder = require_project_folder(project);
  if (!folder) return std::move(folder).take_error();
  auto stored = persistence::save_desk(*folder, std::move(desk));
  // The store's failure has its own type, so only its text is carried into the command's error.
  if (!stored) return make_error(stored.error_text());
  return app::record_answer(*stored);
}

app::Answer desk_set_start_clean(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto start_clean = call.arg<bool>("startClean");
  auto folder = require_project_folder(project);
  if (!folder) return std::move(folder).take_error();
  auto stored = persistence::set_desk_start_clean(*folder, start_clean);
  if (!stored) return make_error(stored.error_text());
  return app::record_answer(*stored);
}

}  // namespace

void register_desk_commands(app::AppContext& app) {
  app::register_command(app, "desk_get", desk_get);
  app::register_command(app, "desk_set", desk_set);
  app::register_command(app, "desk_set_start_clean", desk_set_start_clean);
}

}  // namespace sorvel::commands
