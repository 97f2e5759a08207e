/*
 * Loads and changes the ambient sound library. Both commands find the application data folder and
 * the music folder, call the persistence layer with the catalogue's track lookup, and answer with
 * the view it returns. Registration also gives the catalogue its tag check.
 */
#include "src/commands/writing/ambient.hpp"

#include <unistd.h>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/fonts/catalogue/ambient_catalogue.hpp"
#include "src/persistence/ambient/ambient_changes.hpp"
#include "src/persistence/ambient/ambient_library.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

// The shipped music beside the installed program: <prefix>/share/sorvel/resources/audio/music.
Result<fs::path> music_folder() {
  std::error_code error;
  // The Linux link to the running executable, so the result depends on neither the working
  // directory nor PATH.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return make_error("ambient:read");
  // The first parent_path drops the program's name and the second its folder, so /usr/bin/sorvel
  // gives /usr as the prefix.
  return program.parent_path().parent_path() / "share/sorvel/resources/audio/music";
}

app::Answer ambient_library_load(app::Call&) {
  auto data = platform::application_data_folder();
  if (!data) return make_error("ambient:read");
  auto music = music_folder();
  if (!music) return std::move(music).take_error();
  auto view = persistence::load_ambient_library(*data, *music, fonts::find_ambient_catalogue_track);
  if (!view) return std::move(view).take_error();
  return app::record_answer(*view);
}

app::Answer ambient_library_change(app::Call& call) {
  auto revision = call.arg<std::uint64_t>("revision");
  auto change = call.arg<model::AmbientChange>("change");
  auto data = platform::application_data_folder();
  // A missing data folder is a write error here and a read error when loading; a music folder that
  // cannot be found gives "ambient:read" in both.
  if (!data) return make_error("ambient:write");
  auto music = music_folder();
  if (!music) return std::move(music).take_error();
  auto view = persistence::apply_ambient_change(*data, revision, change, *music, fonts::find_ambient_catalogue_track);
  if (!view) return std::move(view).take_error();
  return app::record_answer(*view);
}

}  // namespace

void register_ambient_commands(app::AppContext& app) {
  // The built-in catalogue's genres are held to the library's own vocabulary.
  fonts::set_ambient_tag_check([](const std::vector<std::string>& tags) -> std::optional<std::string> {
    // Turns the result round: the check expects the error text for bad tags and nullopt for valid
    // ones.
    if (auto valid = persistence::validate_ambient_tags(tags); !valid) return valid.error();
    return std::nullopt;
  });
  app::register_command(app, "ambient_library_load", ambient_library_load);
  app::register_command(app, "ambient_library_change", ambient_library_change);
}

}  // namespace sorvel::commands
