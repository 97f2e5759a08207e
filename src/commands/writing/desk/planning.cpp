/*
 * Reads and saves a book's planning document as JSON, with the store's work wrapped in a
 * storage_job. A save carries the revision the caller expects, which goes to the store beside the
 * document.
 */
#include "src/commands/writing/desk/planning.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/desk/planning_store.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

// Takes the whole Result so a store call can be nested directly in it; a failure passes through
// untouched and is never written as JSON.
Result<std::string> compact(Result<json::Value> document) {
  if (!document) return std::move(document).take_error();
  return json::write_compact(*document);
}

app::Answer planning_get(app::Call& call) {
  fs::path project = call.arg<std::string>("projectPath");
  return storage_job(call, [project] { return compact(persistence::read_planning_document(project)); });
}

app::Answer planning_save(app::Call& call) {
  fs::path project = call.arg<std::string>("projectPath");
  auto planning = call.arg<json::Value>("planning");
  auto expected = call.arg<std::uint64_t>("expectedRevision");
  // The job owns its copies. It is mutable because the document is moved out of the capture, so it
  // can run only once.
  return storage_job(call, [project, planning = std::move(planning), expected]() mutable {
    return compact(persistence::save_planning_document(project, std::move(planning), expected));
  });
}

}  // namespace

void register_planning_commands(app::AppContext& app) {
  app::register_command(app, "planning_get", planning_get);
  app::register_command(app, "planning_save", planning_save);
}

}  // namespace sorvel::commands
