#include "src/commands/apparatus.hpp"

#include <filesystem>
#include <system_error>

#include "src/commands/project_support.hpp"
#include "src/domain/citations/reference_format.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"

namespace sorvel::commands {
namespace {

Result<void> require_existing_project_dir(const std::string& project_path) {
  std::error_code ec;
  (void)std::filesystem::symlink_status(project_path, ec);
  if (ec) return make_error("The project folder is missing.");
  return {};
}

app::Answer apparatus_get(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return storage_job(call, [project_path]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    // A file that cannot be read shows as the empty apparatus; it is neither moved nor reported.
    auto apparatus = persistence::peek_apparatus_file(project_path);
    return model::write_apparatus_json(apparatus ? *apparatus : model::ApparatusFile{});
  });
}

app::Answer apparatus_save(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto apparatus = call.arg<model::ApparatusFile>("apparatus");
  return storage_job(call, [project_path, apparatus]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    if (auto saved = persistence::save_apparatus_file(project_path, apparatus); !saved) {
      return std::move(saved).take_error();
    }
    return model::write_apparatus_json(persistence::load_apparatus_file(project_path));
  });
}

app::Answer apparatus_import_sources(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto text = call.arg<std::string>("text");
  return storage_job(call, [project_path, text]() -> Result<std::string> {
    if (auto present = require_existing_project_dir(project_path); !present)
      return std::move(present).take_error();
    auto imported = domain::references::detect_reference_format(text);
    if (!imported) return std::move(imported).take_error();
    auto updated = persistence::update_apparatus_locked(project_path, std::move(imported->sources));
    if (!updated) return std::move(updated).take_error();
    return ObjectText()
        .raw("sources", json::write_compact(updated->apparatus.sources))
        .raw("warnings", json::write_compact(imported->warnings))
        .raw("added", std::to_string(updated->added))
        .raw("duplicates", std::to_string(updated->duplicates))
        .done();
  });
}

}  // namespace

void register_apparatus_commands(app::AppContext& app) {
  app::register_command(app, "apparatus_get", apparatus_get);
  app::register_command(app, "apparatus_save", apparatus_save);
  app::register_command(app, "apparatus_import_sources", apparatus_import_sources);
}

}  // namespace sorvel::commands
