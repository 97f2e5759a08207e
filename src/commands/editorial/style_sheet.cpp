// The editorial style sheet commands: each answers the whole list of entries after its work.
#include "src/app/arguments.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "src/persistence/editorial/style_sheet_store.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// Every handler reads its arguments, checks that the project folder is present, calls one store
// function and hands the outcome to this function, which writes the entries as compact JSON or
// passes on the store's error text. A failed folder check ends the command before the store is
// called. The work is done in the handler itself, with no job posted and no session gate.
// Registration for the whole editorial group also ends here, calling one function per module.
app::Answer style_sheet_entries_response(p::ProjectResult<std::vector<model::StyleSheetEntry>> entries) {
  if (!entries) return make_error(entries.error_text());
  return json::write_compact(*entries);
}

app::Answer style_sheet_get(app::Call& call) {
  auto project = check_project_folder_present(call.arg<std::string>("projectPath"));
  if (!project) return std::move(project).take_error();
  return style_sheet_entries_response(p::get_style_sheet(*project));
}

app::Answer style_sheet_set_entry(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto entry = call.arg<model::StyleSheetEntry>("entry");
  auto project = check_project_folder_present(project_path);
  if (!project) return std::move(project).take_error();
  return style_sheet_entries_response(p::set_style_sheet_entry(*project, entry));
}

// The additions go on as given, an empty list included; how they meet entries already there is
// settled in merge_style_sheet.
app::Answer style_sheet_merge(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto additions = call.arg<std::vector<model::StyleSheetEntry>>("additions");
  auto project = check_project_folder_present(project_path);
  if (!project) return std::move(project).take_error();
  return style_sheet_entries_response(p::merge_style_sheet(*project, additions));
}

// The term is not trimmed or changed in case here, so the store sees exactly what the caller sent.
app::Answer style_sheet_remove(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto term = call.arg<std::string>("term");
  auto project = check_project_folder_present(project_path);
  if (!project) return std::move(project).take_error();
  return style_sheet_entries_response(p::remove_style_sheet_term(*project, term));
}

}  // namespace

void register_style_sheet_commands(app::AppContext& app) {
  app::register_command(app, "style_sheet_get", style_sheet_get);
  app::register_command(app, "style_sheet_set_entry", style_sheet_set_entry);
  app::register_command(app, "style_sheet_merge", style_sheet_merge);
  app::register_command(app, "style_sheet_remove", style_sheet_remove);
}

// The single entry point for the group: a new editorial module needs its register function called
// here as well.
void register_editorial_commands(app::AppContext& app) {
  register_session_suggestion_commands(app);
  register_comment_commands(app);
  register_continuity_commands(app);
  register_style_sheet_commands(app);
}

}  // namespace sorvel::commands
