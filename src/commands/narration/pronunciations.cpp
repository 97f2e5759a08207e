// The book's pronunciation list: read it, set one term's pronunciation, remove a term.
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/narration/narration.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/persistence/narration/pronunciation_store.hpp"

namespace sorvel::commands {
namespace {

// Two failures end the call early: a rejected folder passes on the guard's own error, while a
// failed load is wrapped from the store's error text. On success only the file's entries are
// answered, not the whole loaded record.
app::Answer pronunciation_get(app::Call& call) {
  auto folder = require_project_folder(call.arg<std::string>("projectPath"));
  if (!folder) return std::move(folder).take_error();
  auto file = persistence::load_pronunciations(*folder);
  if (!file) return make_error(file.error_text());
  return app::record_answer(file->entries);
}

// The entry is moved into the store call, so it must not be read afterwards. The answer is the
// list that call returns, with no second load.
app::Answer pronunciation_set(app::Call& call) {
  const auto path = call.arg<std::string>("projectPath");
  auto entry = call.arg<model::PronunciationEntry>("entry");
  auto folder = require_project_folder(path);
  if (!folder) return std::move(folder).take_error();
  auto entries = persistence::set_pronunciation_entry(*folder, std::move(entry));
  if (!entries) return make_error(entries.error_text());
  return app::record_answer(*entries);
}

// The term is handed to the store exactly as received, so any matching rule, or the outcome for an
// absent term, is decided there.
app::Answer pronunciation_remove(app::Call& call) {
  const auto path = call.arg<std::string>("projectPath");
  const auto term = call.arg<std::string>("term");
  auto folder = require_project_folder(path);
  if (!folder) return std::move(folder).take_error();
  auto entries = persistence::remove_pronunciation_entry(*folder, term);
  if (!entries) return make_error(entries.error_text());
  return app::record_answer(*entries);
}

}  // namespace

// The handlers have internal linkage, so other source files reach them only through these
// registered names.
void register_pronunciation_commands(app::AppContext& app) {
  app::register_command(app, "pronunciation_get", pronunciation_get);
  app::register_command(app, "pronunciation_set", pronunciation_set);
  app::register_command(app, "pronunciation_remove", pronunciation_remove);
}

}  // namespace sorvel::commands
