// comment_threads_import: comments taken over from a manuscript added to a book's comment
// threads. The rest of the comments commands belong to the comments feature.
#include "model/feature/writing/editorial.hpp"
#include "model/style/feature_records.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/import/manuscript_import.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/import/comments/comment_threads.hpp"

namespace sorvel::commands {
namespace {

app::Answer comment_threads_import(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto comments = call.arg<std::vector<model::ImportedComment>>("comments");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return app::record_answer(importers::import_comment_threads(*project, comments).file);
}

}  // namespace

void register_comment_threads_command(app::AppContext& app) {
  app::register_command(app, "comment_threads_import", comment_threads_import);
}

}  // namespace sorvel::commands
