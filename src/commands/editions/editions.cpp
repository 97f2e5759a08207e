// All four work in their own task under the storage lock; none checks that the project path
// names a book folder (a missing one shows as the write failure).
#include "src/commands/editions/editions.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/editions/arc_team_store.hpp"
#include "src/persistence/editions/edition_ledger.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

app::Answer ledger_or_error(Result<model::EditionLedger> ledger) {
  if (!ledger) return std::move(ledger).take_error();
  return app::record_answer(*ledger);
}

app::Answer editions_load(app::Call& call) {
  return app::record_answer(p::load_editions_ledger(path_arg(call, "projectPath")));
}

app::Answer editions_save(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto ledger = call.arg<model::EditionLedger>("ledger");
  return ledger_or_error(p::replace_editions_ledger(project, ledger));
}

app::Answer editions_record(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto entry = call.arg<model::EditionRecordInput>("entry");
  return ledger_or_error(p::record_edition_export(project, entry));
}

app::Answer editions_forget(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto export_id = call.arg<std::string>("exportId");
  return ledger_or_error(p::forget_edition_export(project, export_id));
}

app::Answer team_or_error(Result<model::ArcTeam> team) {
  if (!team) return std::move(team).take_error();
  return app::record_answer(*team);
}

app::Answer arc_team_get(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto guard = p::check_project_folder_state(project);
  if (!guard) return std::move(guard).take_error();
  return team_or_error(p::load_arc_team(project));
}

app::Answer arc_team_set(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto members = call.arg<std::vector<model::ArcTeamMember>>("members");
  auto expected = call.optional_arg<std::uint64_t>("expectedGeneration");
  auto guard = p::check_project_folder_state(project);
  if (!guard) return std::move(guard).take_error();
  return team_or_error(p::save_arc_team(project, std::move(members), expected));
}

}  // namespace

void register_editions_commands(app::AppContext& app) {
  app::register_command(app, "editions_load", editions_load);
  app::register_command(app, "editions_save", editions_save);
  app::register_command(app, "editions_record", editions_record);
  app::register_command(app, "editions_forget", editions_forget);
  app::register_command(app, "arc_team_get", arc_team_get);
  app::register_command(app, "arc_team_set", arc_team_set);
}

}  // namespace sorvel::commands
