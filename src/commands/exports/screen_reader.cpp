#include "src/commands/exports/screen_reader.hpp"

#include "src/commands/projects/project_support.hpp"
#include "src/export/preview/screen_reader.hpp"

namespace sorvel::commands {
namespace {

app::Answer screen_reader_script(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto section_id = call.arg<std::string>("sectionId");
  return storage_job(call, [project_path, section_id]() -> Result<std::string> {
    return exporting::build_screen_reader_script(project_path, section_id);
  });
}

}  // namespace

void register_screen_reader_command(app::AppContext& app) {
  app::register_command(app, "screen_reader_script", screen_reader_script);
}

}  // namespace sorvel::commands
