/*
 * Runs merges and deletions of World entries from the first read to the undo. Handlers collect
 * their arguments first and then hand one store operation to a common guard, which locks the
 * session record and finds the series registry. Merge and deletion have separate prepare and apply
 * handlers because their request types differ, while reading, history and undo share one handler
 * for both kinds. State lives in the store, so an apply call has to repeat what its prepare call
 * sent.
 */
#include "src/commands/world/world_entry_change_commands.hpp"

#include "src/app/arguments.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/entry_changes/world_merge_recovery.hpp"
#include "src/persistence/world/entry_changes/world_merge_store.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// Two kinds of failure end up in the same error answer: a refused session or unknown registry
// path, in which case `operation` never runs, and an error from `operation` itself. The registry
// path is looked up inside the guard, after the session check has passed.
app::Answer guarded(app::Call& call,
                    const std::function<Result<std::string>(const fs::path& registry)>& operation) {
  auto& state = call.state<app::CollabState>("state");
  auto answer = run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    return operation(*registry);
  });
  if (!answer) return std::move(answer).take_error();
  return std::move(*answer);
}

// Separates a call that names no project from one that does; the empty optional is passed on to
// the store, and no default folder is filled in.
std::optional<fs::path> project_arg(app::Call& call) {
  auto project = call.optional_arg<std::string>("projectPath");
  if (!project) return std::nullopt;
  return fs::path(*project);
}

// Serves both read commands, as the same reading comes before a merge and a deletion. world_arg
// may take the storage lock to look at the saved World, but lets go of it before returning. It is
// therefore not held when the guard takes the session lock, which keeps the order of session
// first, storage second.
app::Answer read_change(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto expected = world_arg(call, "expected");
  return guarded(
      call, [&](const fs::path& registry) { return p::read_entry_change(world_file, registry, expected); });
}

// `preparedAt` is the caller's text and no clock is read here. The apply call takes it again, so
// both steps can work with the same time.
app::Answer prepare_merge(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto source_revision = call.arg<std::string>("sourceRevision");
  const auto request = call.arg<model::EntryMergeRequest>("request");
  const auto prepared_at = call.arg<std::string>("preparedAt");
  return guarded(call, [&](const fs::path& registry) {
    return p::prepare_entry_merge(world_file, registry, source_revision, request, prepared_at);
  });
}

// Differs from prepare_merge in the request type, which decides the fields the call must carry,
// and in the store operation.
app::Answer prepare_delete(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto source_revision = call.arg<std::string>("sourceRevision");
  const auto request = call.arg<model::EntryDeleteRequest>("request");
  const auto prepared_at = call.arg<std::string>("preparedAt");
  return guarded(call, [&](const fs::path& registry) {
    return p::prepare_entry_delete(world_file, registry, source_revision, request, prepared_at);
  });
}

// Takes two revisions that must not be swapped: `sourceRevision` is the one the prepare call also
// received, and `revision` is sent only when applying. Both are plain strings, so the compiler
// would not notice a wrong order.
app::Answer apply_merge(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto source_revision = call.arg<std::string>("sourceRevision");
  const auto request = call.arg<model::EntryMergeRequest>("request");
  const auto prepared_at = call.arg<std::string>("preparedAt");
  const auto revision = call.arg<std::string>("revision");
  const auto project = project_arg(call);
  return guarded(call, [&](const fs::path& registry) {
    return p::apply_entry_merge(world_file, registry, source_revision, request, prepared_at, revision,
                                project);
  });
}

// Keeps the argument order of apply_merge, including the two revision strings and the optional
// project at the end.
app::Answer apply_delete(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto source_revision = call.arg<std::string>("sourceRevision");
  const auto request = call.arg<model::EntryDeleteRequest>("request");
  const auto prepared_at = call.arg<std::string>("preparedAt");
  const auto revision = call.arg<std::string>("revision");
  const auto project = project_arg(call);
  return guarded(call, [&](const fs::path& registry) {
    return p::apply_entry_delete(world_file, registry, source_revision, request, prepared_at, revision,
                                 project);
  });
}

// `folder` selects the merge or the deletion history. It comes from the registration below and not
// from the call, so a caller cannot name a folder of its own.
app::Answer history(app::Call& call, std::string_view folder) {
  const fs::path world_file = path_arg(call, "worldFile");
  return guarded(
      call, [&](const fs::path& registry) { return p::entry_change_history(folder, world_file, registry); });
}

// The receipt id is passed together with the history it belongs to, so a merge receipt has to be
// undone through the merge command.
app::Answer undo(app::Call& call, std::string_view folder) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto receipt_id = call.arg<std::string>("receiptId");
  const auto project = project_arg(call);
  return guarded(call, [&](const fs::path& registry) {
    return p::undo_entry_change(folder, world_file, registry, receipt_id, project);
  });
}

}  // namespace

void register_world_entry_change_commands(app::AppContext& app) {
  // An interrupted merge or deletion is finished or rolled back when an affected folder is opened.
  p::install_entry_merge_recovery();
  app::register_command(app, "world_read_entry_merge", read_change);
  app::register_command(app, "world_read_entry_delete", read_change);
  app::register_command(app, "world_prepare_entry_merge", prepare_merge);
  app::register_command(app, "world_prepare_entry_delete", prepare_delete);
  app::register_command(app, "world_apply_entry_merge", apply_merge);
  app::register_command(app, "world_apply_entry_delete", apply_delete);
  // history and undo take a second parameter that a command handler does not have; these lambdas
  // fix it, and each must name the history that matches its command.
  app::register_command(app, "world_entry_merge_history",
                        [](app::Call& call) { return history(call, p::kEntryMergeHistory); });
  app::register_command(app, "world_entry_delete_history",
                        [](app::Call& call) { return history(call, p::kEntryDeleteHistory); });
  app::register_command(app, "world_undo_entry_merge",
                        [](app::Call& call) { return undo(call, p::kEntryMergeHistory); });
  app::register_command(app, "world_undo_entry_delete",
                        [](app::Call& call) { return undo(call, p::kEntryDeleteHistory); });
}

}  // namespace sorvel::commands
