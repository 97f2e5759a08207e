// Continuity dismissals and system-use declarations: two small side files of a book, read and
// changed in the command's own task under the storage lock.
#include "src/app/arguments.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/persistence/editorial/continuity_store.hpp"
#include "src/persistence/editorial/system_uses_store.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// Shared by the three dismissal commands, so reading, dismissing and undismissing all answer with
// a list in the same form. T is deduced from what the store returns.
template <class T>
app::Answer list_answer(p::ProjectResult<std::vector<T>> list) {
  // A ProjectResult carries its own kind of error, so its text is taken and wrapped anew, where
  // the folder check's error can simply be moved out with `take_error`.
  if (!list) return make_error(list.error_text());
  return app::json_answer(json::to_value(*list));
}

// The folder check comes first in every command here, and the store is given the checked path, not
// the text the front end sent.
app::Answer continuity_dismissals_get(app::Call& call) {
  auto project = require_project_folder(call.arg<std::string>("projectPath"));
  if (!project) return std::move(project).take_error();
  return list_answer(p::list_continuity_dismissals(*project));
}

// `key` is passed on exactly as sent: it is neither trimmed nor tested for being empty here.
app::Answer continuity_dismiss(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto key = call.arg<std::string>("key");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return list_answer(p::dismiss_continuity_key(*project, key));
}

// The counterpart of `continuity_dismiss`: the key must be the same text that was dismissed, since
// nothing here converts it.
app::Answer continuity_undismiss(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto key = call.arg<std::string>("key");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return list_answer(p::undismiss_continuity_key(*project, key));
}

// Does for system uses what `list_answer` does for dismissals, but writes the list directly as
// compact JSON text instead of building a JSON value first.
app::Answer uses_answer(p::ProjectResult<std::vector<model::SystemUse>> uses) {
  if (!uses) return make_error(uses.error_text());
  return json::write_compact(*uses);
}

app::Answer system_uses_get(app::Call& call) {
  auto project = require_project_folder(call.arg<std::string>("projectPath"));
  if (!project) return std::move(project).take_error();
  return uses_answer(p::list_system_uses(*project));
}

// Takes the declaration as one SystemUse record, whereas undeclaring needs just the two ids.
app::Answer system_use_declare(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto use = call.arg<model::SystemUse>("use");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  // The record is moved into the store, so `use` is spent after this call.
  return uses_answer(p::declare_system_use(*project, std::move(use)));
}

// A declaration is picked out by section and system together, so both ids are required: one alone
// would not say which use is meant.
app::Answer system_use_undeclare(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto section_id = call.arg<std::string>("sectionId");
  auto system_id = call.arg<std::string>("systemId");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return uses_answer(p::undeclare_system_use(*project, section_id, system_id));
}

}  // namespace

// Registers both groups, dismissals and system uses, so a caller needs this one function for the
// two side files.
void register_continuity_commands(app::AppContext& app) {
  app::register_command(app, "continuity_dismissals_get", continuity_dismissals_get);
  app::register_command(app, "continuity_dismiss", continuity_dismiss);
  app::register_command(app, "continuity_undismiss", continuity_undismiss);
  app::register_command(app, "system_uses_get", system_uses_get);
  app::register_command(app, "system_use_declare", system_use_declare);
  app::register_command(app, "system_use_undeclare", system_use_undeclare);
}

}  // namespace sorvel::commands
