#include "src/commands/exports/screen_reader.hpp"

#include "src/commands/projects/project_guards.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/preview/screen_reader.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::commands {
namespace {
namespace p = sorvel::persistence;

app::Answer screen_reader_script(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto section_id = call.arg<std::string>("sectionId");
  return storage_job(call, [project_path, section_id]() -> Result<std::string> {
    if (auto folder = require_existing_project_dir(project_path); !folder)
      return std::move(folder).take_error();
    auto loaded = p::load_project(project_path);
    if (!loaded) return make_error("The saved book could not be read.");
    return exporting::build_screen_reader_script(loaded->book, project_path, section_id);
  });
}

}  // namespace

void register_screen_reader_command(app::AppContext& app) {
  app::register_command(app, "screen_reader_script", screen_reader_script);
}

}  // namespace sorvel::commands
