// The audiobook script package of a book, written into a new dated folder of its exports.
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/narration/narration.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/export/audiobook/audiobook_exporter.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {

app::Answer export_audiobook(app::Call& call) {
  auto folder = require_project_folder(call.arg<std::string>("projectPath"));
  if (!folder) return std::move(folder).take_error();
  // Held until the package and its ledger event are written.
  auto guard = persistence::check_project_folder_state(*folder);
  if (!guard) return std::move(guard).take_error();
  auto loaded = persistence::load_project(*folder);
  if (!loaded) return make_error(loaded.error_text());
  auto package = exporting::export_audiobook_package(loaded->book, *folder);
  if (!package) return std::move(package).take_error();
  persistence::append_provenance_event(*folder, model::EventKind::export_);
  return app::record_answer(*package);
}

}  // namespace

void register_audiobook_commands(app::AppContext& app) {
  app::register_command(app, "export_audiobook", export_audiobook);
}

}  // namespace sorvel::commands
