/*
 * Serves the commands that save plates, pictures and design files the window has made from a
 * World. A plate takes two calls: the first runs the checks and answers the branch label or null,
 * the second brings the picture with the label the window expects and stores it. The storage lock
 * of the first call is gone by the time it answers, so the second sends the expected World and
 * book again. The two exports write to a path given in the call and answer null.
 */
#include "src/commands/world/assets/world_plate_commands.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/fonts/faces/font_file_facts.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/assets/world_exports.hpp"
#include "src/persistence/world/assets/world_plates.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// Leaves series_registry unset, because finding that path can fail and this returns a plain value.
// Both plate commands fill it in before they use the request.
p::WorldPlateRequest plate_request(app::Call& call) {
  p::WorldPlateRequest request;
  request.world_file = path_arg(call, "worldFile");
  request.expected_world = world_arg(call, "expectedWorld");
  request.project_path = path_arg(call, "projectPath");
  request.expected_book = call.arg<model::Book>("expectedBook");
  return request;
}

app::Answer world_prepare_plate(app::Call& call) {
  p::WorldPlateRequest request = plate_request(call);
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  request.series_registry = std::move(*registry);
  auto label = prepare_world_plate_locked(request);
  if (!label) return std::move(label).take_error();
  // The label is an optional inside a Result, so it is unwrapped in two steps: an error has
  // already been returned, an empty optional becomes null, and a present label is answered as its
  // text.
  if (!*label) return app::null_answer();
  return app::string_answer(**label);
}

app::Answer world_write_plate(app::Call& call) {
  p::WorldPlateRequest request = plate_request(call);
  auto label = call.optional_arg<std::string>("expectedLabel");
  auto base64 = call.arg<std::string>("base64");
  auto derived = call.arg<bool>("derived");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  request.series_registry = std::move(*registry);
  // The label function is the same one the prepare step passes, so both calls work from one rule
  // for branch labels. Changing it in one place alone could make them disagree.
  auto record = p::write_world_plate(request, label, base64, derived, exporting::branch_identity_label,
                                     exporting::base64_decode);
  if (!record) return std::move(record).take_error();
  return app::record_answer(*record);
}

app::Answer world_export_picture(app::Call& call) {
  auto world_file = path_arg(call, "worldFile");
  auto expected = world_arg(call, "expected");
  auto label = call.optional_arg<std::string>("expectedLabel");
  auto path = path_arg(call, "path");
  auto base64 = call.arg<std::string>("base64");
  auto done = p::export_world_picture(world_file, expected, label, path, base64,
                                      exporting::branch_identity_label, exporting::base64_decode);
  if (!done) return std::move(done).take_error();
  return app::null_answer();
}

// Bytes count as a font when metrics can be read from them; a null result means they can't.
bool is_font_file(std::string_view bytes) { return fonts::read_font_metrics(bytes) != nullptr; }
// Tries to open the bytes as an archive and keeps just the outcome. The reader takes an owned
// string, so the whole file is copied for the test.
bool is_zip_archive(std::string_view bytes) {
  return archive::ZipArchive::from_bytes(std::string(bytes)).ok();
}

app::Answer world_export_design_file(app::Call& call) {
  // Every argument is read, in its listed order, before the name's length is judged.
  auto world_file = path_arg(call, "worldFile");
  auto expected = world_arg(call, "expectedWorld");
  auto output = path_arg(call, "outputPath");
  auto base64 = call.arg<std::string>("base64");
  auto name = call.optional_arg<std::string>("name");
  // The size counts bytes, not characters, so an accented letter in UTF-8 uses two or more. A name
  // exactly at the limit passes, one byte more is refused, and a missing name skips the test.
  if (name && name->size() > p::kExportNameLimit) return make_error("The export name is too long.");
  // The two checks are matched by position and have the same signature, so swapping them would
  // still compile.
  auto done = p::export_design_file(world_file, expected, output, base64, {is_font_file, is_zip_archive},
                                    exporting::base64_decode);
  if (!done) return std::move(done).take_error();
  return app::null_answer();
}

}  // namespace

Result<std::optional<std::string>> prepare_world_plate_locked(const p::WorldPlateRequest& request) {
  // Held until the function returns, on the error path as well, so the checks and the label they
  // yield belong to one locked stretch.
  auto guard = p::storage_lock();
  auto prepared = p::prepare_world_plate(request, exporting::branch_identity_label);
  if (!prepared) return std::move(prepared).take_error();
  return std::move(prepared->branch_label);
}

void register_world_plate_commands(app::AppContext& app) {
  app::register_command(app, "world_prepare_plate", world_prepare_plate);
  app::register_command(app, "world_write_plate", world_write_plate);
  app::register_command(app, "world_export_picture", world_export_picture);
  app::register_command(app, "world_export_design_file", world_export_design_file);
}

}  // namespace sorvel::commands
