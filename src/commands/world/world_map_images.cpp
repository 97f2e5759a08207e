#include "src/commands/world/world_map_images.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/worlds/map_images.hpp"

namespace sorvel::commands {
namespace {

// A picture file the author chose, copied into the World's images folder; answers the name it
// is stored under, which the front end puts into the map or entry and saves with the World.
app::Answer world_import_map_image(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto source = path_arg(call, "source");
  auto stored = persistence::import_map_image(world_file, source);
  if (!stored) return std::move(stored).take_error();
  return app::string_answer(*stored);
}

}  // namespace

void register_world_map_image_commands(app::AppContext& app) {
  app::register_command(app, "world_import_map_image", world_import_map_image);
}

}  // namespace sorvel::commands
