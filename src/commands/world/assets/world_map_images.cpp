#include "src/commands/world/assets/world_map_images.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/world/assets/map_images.hpp"

namespace sorvel::commands {
namespace {

// A stored map picture as a data URL of its kind.
app::Answer world_read_map_image(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("name");
  auto picture = persistence::read_map_image(world_file, name);
  if (!picture) return std::move(picture).take_error();
  return app::string_answer("data:" + picture->kind + ";base64," + exporting::base64_encode(picture->bytes));
}

// A picture the front end made (a flattened map), stored under the name it gives.
app::Answer world_write_map_image(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("name");
  auto base64 = call.arg<std::string>("base64");
  auto written = persistence::write_map_image(world_file, name, base64, exporting::base64_decode);
  if (!written) return std::move(written).take_error();
  return app::string_answer(*written);
}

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
  app::register_command(app, "world_read_map_image", world_read_map_image);
  app::register_command(app, "world_write_map_image", world_write_map_image);
  app::register_command(app, "world_import_map_image", world_import_map_image);
}

}  // namespace sorvel::commands
