// The portable World commands. Each reads its arguments (the World the front end holds as a whole
// World), then runs under the editing-session guard.
#include "src/commands/world/exports/world_portable_commands.hpp"

#include "model/world/world.hpp"
#include "src/app/arguments.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/dispatcher.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/persistence/world/portable_backup/portable_export.hpp"
#include "src/persistence/world/portable_backup/portable_import.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// Each preparation makes a new stamp. world_export_portable makes none and takes its stamp as an
// argument, so the caller has to supply one.
app::Answer world_prepare_portable_export(app::Call& call) {
  const auto world_file = path_arg(call, "worldFile");
  const auto expected = world_arg(call, "expected");
  auto& state = call.state<app::CollabState>("state");
  const std::string stamp = p::new_portable_export_stamp();
  // The lambda captures this function's locals by reference, so it must have finished running
  // before the handler returns. The same holds for the other three handlers.
  return run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    auto review = p::prepare_portable_export(world_file, stamp, expected);
    if (!review) return std::move(review).take_error();
    return model::to_json_value_boxed(*review);
  });
}

app::Answer world_export_portable(app::Call& call) {
  const auto world_file = path_arg(call, "worldFile");
  const auto expected = world_arg(call, "expected");
  const auto stamp = call.arg<std::string>("stamp");
  const auto revision = call.arg<std::string>("revision");
  auto& state = call.state<app::CollabState>("state");
  return run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    // Stamp and revision are passed on as received; any refusal over them comes back through the
    // result.
    auto result = p::export_portable_world(world_file, stamp, expected, revision);
    if (!result) return std::move(result).take_error();
    // This result has its own JSON function and is written out as text here, where the other
    // handlers use to_json_value_boxed. All four hand the guard a string.
    return json::write_compact(p::portable_export_result_json(*result));
  });
}

// The arguments in their order: the import's `revision` (when asked for) comes before the optional
// `format`, so a call wrong in both is refused for its revision.
p::WorldImportRequest import_request(app::Call& call, std::string* revision = nullptr) {
  // One builder serves both import commands, so preparing and importing read the same arguments
  // under the same names. With a null `revision` that argument is not read at all, which is how
  // the preparing command calls it.
  p::WorldImportRequest request;
  request.source = path_arg(call, "source");
  request.world_file = path_arg(call, "worldFile");
  request.expected = world_arg(call, "expected");
  if (revision) *revision = call.arg<std::string>("revision");
  // An unknown kind is a malformed argument, rejected by the shell; absent or null is "portable".
  if (auto format = call.optional_arg<model::ImportFormat>("format")) {
    // The enum's value is the index into its table of JSON words, so the order of the words must
    // match the order of the enumerators. When no format is sent, `request.format` keeps the value
    // the request was constructed with.
    request.format =
        model::sorvel_json_enum(json::Exact<model::ImportFormat>{})->words[static_cast<std::size_t>(*format)];
  }
  return request;
}

app::Answer world_prepare_portable_import(app::Call& call) {
  const auto request = import_request(call);
  auto& state = call.state<app::CollabState>("state");
  return run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    auto review = p::prepare_world_import(request);
    if (!review) return std::move(review).take_error();
    return model::to_json_value_boxed(*review);
  });
}

app::Answer world_import_portable(app::Call& call) {
  // Filled by import_request through the pointer, so it must be declared before the request is
  // built.
  std::string revision;
  const auto request = import_request(call, &revision);
  auto& state = call.state<app::CollabState>("state");
  return run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    // The import takes the same kind of request as the preparation, plus the revision, and answers
    // with the World it returns. That World is moved into the JSON step because nothing reads it
    // afterwards.
    auto world = p::import_world_source(request, revision);
    if (!world) return std::move(world).take_error();
    return model::to_json_value_boxed(std::move(*world));
  });
}

}  // namespace

void register_world_portable_commands(app::AppContext& app) {
  app::register_command(app, "world_prepare_portable_export", world_prepare_portable_export);
  app::register_command(app, "world_export_portable", world_export_portable);
  app::register_command(app, "world_prepare_portable_import", world_prepare_portable_import);
  app::register_command(app, "world_import_portable", world_import_portable);
}

}  // namespace sorvel::commands
