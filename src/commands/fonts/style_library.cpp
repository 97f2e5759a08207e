// The author's saved styles, kept in the application's local data folder ($XDG_DATA_HOME/sorvel)
// apart from any book: `style_library_list` answers them, `style_library_save` keeps a profile
// (`profile`) and `style_library_delete` takes one out by its `id`; both answer the profiles as
// they then are.
#include "src/commands/fonts/style_library.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/persistence/library/style_library_file.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

Result<fs::path> library_folder() {
  auto folder = platform::application_local_data_folder();
  if (!folder) return make_error("Could not resolve app data directory");
  return std::move(*folder);
}

app::Answer profiles_answer(Result<model::StyleLibrary> library) {
  if (!library) return std::move(library).take_error();
  return app::record_answer(library->profiles);
}

app::Answer style_library_list(app::Call&) {
  auto folder = library_folder();
  if (!folder) return std::move(folder).take_error();
  return profiles_answer(p::read_style_library(*folder));
}

app::Answer style_library_save(app::Call& call) {
  auto profile = call.arg<model::StyleProfile>("profile");
  auto folder = library_folder();
  if (!folder) return std::move(folder).take_error();
  return profiles_answer(p::save_style_library_profile(*folder, profile));
}

app::Answer style_library_delete(app::Call& call) {
  auto id = call.arg<std::string>("id");
  auto folder = library_folder();
  if (!folder) return std::move(folder).take_error();
  return profiles_answer(p::delete_style_library_profile(*folder, id));
}

}  // namespace

void register_style_library_commands(app::AppContext& app) {
  app::register_command(app, "style_library_list", style_library_list);
  app::register_command(app, "style_library_save", style_library_save);
  app::register_command(app, "style_library_delete", style_library_delete);
}

}  // namespace sorvel::commands
