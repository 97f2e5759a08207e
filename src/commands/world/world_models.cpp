/*
 * Registers one command that passes a World file path, a name and a base64 text to the persistence
 * layer and answers the record it returns, or its error.
 */
#include "src/commands/world/world_models.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/common/base64.hpp"
#include "src/persistence/worlds/reference_models.hpp"

namespace sorvel::commands {
namespace {

app::Answer world_write_reference_model(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("name");
  auto base64 = call.arg<std::string>("base64");
  // The text goes down still encoded, together with the decoder, so this command does not decode
  // it itself.
  auto stored = persistence::store_reference_model(world_file, name, base64, exporting::base64_decode);
  if (!stored) return std::move(stored).take_error();
  return app::record_answer(*stored);
}

}  // namespace

void register_world_model_commands(app::AppContext& app) {
  app::register_command(app, "world_write_reference_model", world_write_reference_model);
}

}  // namespace sorvel::commands
