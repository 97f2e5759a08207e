/*
 * Carries an independent copy between two Worlds through its stages, each a separate call that
 * runs behind the session guard with the series registry's path. Arguments are read before the
 * guard is entered, so a malformed call is rejected without locking the session record. The stages
 * share no memory here: the caller repeats the files and the request, and later names the
 * operation by its id. Store errors pass through unchanged, and finished copies are answered as
 * JSON text.
 */
#include "src/commands/world/world_copy_commands.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/copy/copy_store.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// Only the record is read here: an operation identity that is not UUID text is the operation's
// own refusal, given behind the session guard.
p::IndependentCopyRequest request_arg(app::Call& call) {
  return p::copy_request_as_sent(call.arg<model::IndependentCopyRequest>("request"));
}

app::Answer world_prepare_independent_copy(app::Call& call) {
  const fs::path source = path_arg(call, "sourceFile"), destination = path_arg(call, "destinationFile");
  const auto request = request_arg(call);
  return with_series_registry(call, [&](const fs::path& registry) -> Result<std::string> {
    return p::prepare_independent_copy(source, destination, registry, request);
  });
}

// Needs the `revision` text on top of what the prepare call takes. The lambda may capture the
// locals by reference because the guard runs it before this function returns.
app::Answer world_apply_independent_copy(app::Call& call) {
  const fs::path source = path_arg(call, "sourceFile"), destination = path_arg(call, "destinationFile");
  const auto request = request_arg(call);
  const auto revision = call.arg<std::string>("revision");
  return with_series_registry(call, [&](const fs::path& registry) -> Result<std::string> {
    auto applied = p::apply_independent_copy(source, destination, registry, request, revision);
    if (!applied) return std::move(applied).take_error();
    return p::independent_copy_result_json(*applied);
  });
}

// Takes no revision, so a caller can ask about a copy knowing only its files and request.
app::Answer world_resolve_independent_copy(app::Call& call) {
  const fs::path source = path_arg(call, "sourceFile"), destination = path_arg(call, "destinationFile");
  const auto request = request_arg(call);
  return with_series_registry(call, [&](const fs::path& registry) -> Result<std::string> {
    auto resolved = p::resolve_independent_copy(source, destination, registry, request);
    if (!resolved) return std::move(resolved).take_error();
    // Two layers are opened here: the outer result has succeeded, and the inner optional may still
    // be empty. Empty is a valid answer, the JSON text null, and not an error.
    return *resolved ? p::independent_copy_result_json(**resolved) : std::string("null");
  });
}

// Works from the destination and the operation id alone; neither the source World nor the request
// is needed.
app::Answer world_undo_independent_copy(app::Call& call) {
  const fs::path destination = path_arg(call, "destinationFile");
  const auto operation = call.arg<std::string>("operationId");
  return with_series_registry(call, [&](const fs::path& registry) -> Result<std::string> {
    auto undone = p::undo_independent_copy(destination, registry, operation);
    if (!undone) return std::move(undone).take_error();
    return p::independent_copy_result_json(*undone);
  });
}

}  // namespace

void register_world_copy_commands(app::AppContext& app) {
  // An interrupted copy is finished or rolled back when its destination World is next opened.
  p::install_independent_copy_recovery();
  // These strings are the names callers send, and argument errors repeat them through
  // call.command(), so renaming a function leaves them as they are.
  app::register_command(app, "world_prepare_independent_copy", world_prepare_independent_copy);
  app::register_command(app, "world_apply_independent_copy", world_apply_independent_copy);
  app::register_command(app, "world_resolve_independent_copy", world_resolve_independent_copy);
  app::register_command(app, "world_undo_independent_copy", world_undo_independent_copy);
}

}  // namespace sorvel::commands
