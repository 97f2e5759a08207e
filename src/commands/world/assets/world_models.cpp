/*
 * Gives the window commands to store, read back and export the model files kept beside a World,
 * and one to read a picture from its images folder as a PNG data URL. Each handler takes its
 * arguments from the call first, then hands the file work to the blocking pool and turns the
 * Result into an answer or passes its error on. The three model commands hand the same byte check
 * to the persistence layer, so a model is held to one rule on its way in and out.
 */
#include "src/commands/world/assets/world_models.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/runtime.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/models/model_checks.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"
#include "src/persistence/world/assets/reference_models.hpp"

namespace sorvel::commands {
namespace {

// Each of these commands runs its file work as one job on the blocking pool and awaits it.
template <class T>
Result<T> on_pool(app::Call& call, std::function<Result<T>()> job) {
  // The jobs given here capture the handler's locals by reference, so the handler may not return
  // before its job has ended.
  return call.app().runtime().run_blocking<T>(std::move(job));
}

app::Answer world_write_reference_model(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("name");
  auto base64 = call.arg<std::string>("base64");
  auto stored = on_pool<model::WorldReferenceModel>(call, [&] {
    // The base64 text goes in undecoded, with the decoder and the model check passed as functions,
    // so that work belongs to the job and not to the handler.
    return persistence::store_reference_model(world_file, name, base64, exporting::base64_decode,
                                              domain::models::validate_model_bytes);
  });
  if (!stored) return std::move(stored).take_error();
  return app::record_answer(*stored);
}

app::Answer world_read_reference_model(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("name");
  // The return type is written out because the two returns differ, an error and a string, and a
  // lambda can't deduce one type from both.
  auto encoded = on_pool<std::string>(call, [&]() -> Result<std::string> {
    auto bytes = persistence::read_model_asset(world_file, name, domain::models::validate_model_bytes);
    if (!bytes) return std::move(bytes).take_error();
    // Base64 turns every 3 bytes into 4 characters, so a 3 MB model answers about 4 MB of text.
    return exporting::base64_encode(*bytes);
  });
  if (!encoded) return std::move(encoded).take_error();
  return app::string_answer(*encoded);
}

app::Answer world_export_reference_model(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("name");
  auto output = path_arg(call, "outputPath");
  auto exported = on_pool<std::string>(call, [&]() -> Result<std::string> {
    if (auto done =
            persistence::export_model_asset(world_file, name, output, domain::models::validate_model_bytes);
        !done)
      return std::move(done).take_error();
    // The text carries no meaning: the job needs some value to report success, and the handler
    // looks at success alone before it answers null.
    return std::string();
  });
  if (!exported) return std::move(exported).take_error();
  return app::null_answer();
}

// A picture of the World's images folder, decoded within the picture limits and always written
// again as PNG: nothing reaches the window as it was stored.
Result<std::string> read_guest_image_data_url(const std::filesystem::path& world_file,
                                              std::string_view name) {
  auto bytes = persistence::read_guest_image_bytes(world_file, name);
  if (!bytes) return std::move(bytes).take_error();
  auto png = exporting::world_reader::art::read_image_or_svg(*bytes);
  if (!png) return std::move(png).take_error();
  // The type in the prefix can be constant because the bytes encoded here are the converted
  // picture, not the stored ones.
  return "data:image/png;base64," + exporting::base64_encode(*png);
}

app::Answer world_read_guest_image(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("name");
  auto url = on_pool<std::string>(call, [&] { return read_guest_image_data_url(world_file, name); });
  if (!url) return std::move(url).take_error();
  return app::string_answer(*url);
}

}  // namespace

// The handlers are local to this source file, so a command can be called by name once it is listed
// here.
void register_world_model_commands(app::AppContext& app) {
  app::register_command(app, "world_write_reference_model", world_write_reference_model);
  app::register_command(app, "world_read_reference_model", world_read_reference_model);
  app::register_command(app, "world_export_reference_model", world_export_reference_model);
  app::register_command(app, "world_read_guest_image", world_read_guest_image);
}

}  // namespace sorvel::commands
