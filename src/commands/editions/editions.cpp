// The editions ledger, the derived editions saved with the book, and the review team. The ledger
// commands work in their own task under the storage lock; none checks that the project path
// names a book folder (a missing one shows as the write failure).
#include "src/commands/editions/editions.hpp"

#include "model/world/results/command_results.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/editions/release_arguments.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/editions/arc_team_store.hpp"
#include "src/persistence/editions/derived_edition_save.hpp"
#include "src/persistence/editions/edition_ledger.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// Shared end of the three commands that change the ledger. Each answers with the ledger the store
// returns, not just the entry that changed, so the front end can take it as its new state.
app::Answer ledger_or_error(Result<model::EditionLedger> ledger) {
  if (!ledger) return std::move(ledger).take_error();
  return app::record_answer(*ledger);
}

// The loader's value goes straight into the answer: there is no error branch here, unlike in the
// commands that change the ledger.
app::Answer editions_load(app::Call& call) {
  return app::record_answer(p::load_editions_ledger(path_arg(call, "projectPath")));
}

// Replaces the whole ledger with the one sent, so the caller must send the entries it wants to
// keep as well. To add or drop one export, `editions_record` and `editions_forget` are the
// narrower ways.
app::Answer editions_save(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  // Read through its own reader instead of call.arg, so that the ledger is accepted by the rules
  // set out in release_arguments.hpp.
  auto ledger = app::arg_read_by(call, "ledger", &read_edition_ledger_from_value);
  return ledger_or_error(p::replace_editions_ledger(project, ledger));
}

// The entry is an EditionRecordInput, not a finished EditionRecord; p::record_edition_export turns
// it into the ledger's new state.
app::Answer editions_record(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto entry = app::arg_read_by(call, "entry", &read_edition_entry_argument);
  return ledger_or_error(p::record_edition_export(project, entry));
}

app::Answer editions_forget(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto export_id = call.arg<std::string>("exportId");
  return ledger_or_error(p::forget_edition_export(project, export_id));
}

// Both settle an interrupted save first; neither leaves its command task.
app::Answer derived_editions_load(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto list = p::load_derived_editions(project);
  if (!list) return std::move(list).take_error();
  return app::record_answer(*list);
}

// Takes two whole books: `expectedBook`, the one the front end believes is saved, and `book`, the
// one to save with the edition record. Comparing and writing are both left to
// p::save_derived_edition, so nothing is checked between the two here.
app::Answer derived_editions_save(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto record = app::arg_read_by(call, "record", &read_derived_edition_record_from_value);
  auto expected = call.arg<model::Book>("expectedBook");
  auto book = call.arg<model::Book>("book");
  auto saved = p::save_derived_edition(project, record, expected, book);
  if (!saved) return std::move(saved).take_error();
  // The braces fill the members by position, so version, editions and book must keep the order of
  // DerivedEditionsSaveResult. The list and the book are moved out of `saved`, which must not be
  // read after this.
  return model::to_json_value_boxed(model::DerivedEditionsSaveResult{
      saved->editions.version, std::move(saved->editions.editions), std::move(saved->book)});
}

// The same ending as `ledger_or_error`, for the two commands of the review team.
app::Answer team_or_error(Result<model::ArcTeam> team) {
  if (!team) return std::move(team).take_error();
  return app::record_answer(*team);
}

// The team commands, unlike those of the ledger, check the state of the project folder first and
// return its error before the team store is touched.
app::Answer arc_team_get(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto guard = p::check_project_folder_state(project);
  if (!guard) return std::move(guard).take_error();
  return team_or_error(p::load_arc_team(project));
}

app::Answer arc_team_set(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto members = call.arg<std::vector<model::ArcTeamMember>>("members");
  // Left out, it stays empty and is passed on so; it is not turned into 0, which would be a real
  // generation number to compare with. The comparison itself belongs to p::save_arc_team.
  auto expected = call.optional_arg<std::uint64_t>("expectedGeneration");
  // The arguments are read before this check, so a malformed member list is reported even when the
  // folder would be refused too.
  auto guard = p::check_project_folder_state(project);
  if (!guard) return std::move(guard).take_error();
  return team_or_error(p::save_arc_team(project, std::move(members), expected));
}

}  // namespace

// The names are what the front end calls; renaming a function is harmless, renaming its text is
// not.
void register_editions_commands(app::AppContext& app) {
  app::register_command(app, "editions_load", editions_load);
  app::register_command(app, "editions_save", editions_save);
  app::register_command(app, "editions_record", editions_record);
  app::register_command(app, "editions_forget", editions_forget);
  app::register_command(app, "derived_editions_load", derived_editions_load);
  app::register_command(app, "derived_editions_save", derived_editions_save);
  app::register_command(app, "arc_team_get", arc_team_get);
  app::register_command(app, "arc_team_set", arc_team_set);
}

}  // namespace sorvel::commands
