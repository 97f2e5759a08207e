// The book and World snapshot commands do their file work in their own task. The World review and
// restore run under the live-session guard; the book restore, like the book snapshots, does not.
#include "src/commands/snapshots/snapshots.hpp"

#include "src/app/arguments.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/snapshots/book_snapshot_restore.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// True only when the lookup succeeds and finds something. A lookup that fails counts as missing,
// so callers report it the same way as an absent path.
bool path_exists(const fs::path& path) {
  auto info = p::followed_metadata(path);
  return info && info->has_value();
}

// The shared first step of the book commands: the path from the call, or an error when nothing is
// there. The commands read their other arguments before they return that error.
Result<fs::path> project_folder(app::Call& call) {
  fs::path project = path_arg(call, "projectPath");
  if (!path_exists(project)) return make_error("The project folder is missing.");
  return project;
}

// The same step for the World commands that need the saved file. Those that can do without it, or
// leave the check to the guarded work, take the path directly.
Result<fs::path> world_file(app::Call& call) {
  fs::path file = path_arg(call, "worldFile");
  if (!path_exists(file)) return make_error("That world file is missing.");
  return file;
}

// A failed Result becomes the error answer; a value is moved into a record answer, so `result` is
// not to be used afterwards.
template <class T>
app::Answer record_or_error(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return app::record_answer(std::move(*result));
}

// Takes the snapshot from the book as saved in the project folder; unsaved changes in the front
// end are not part of it.
app::Answer snapshot_project(app::Call& call) {
  auto project = project_folder(call);
  auto reason = call.arg<std::string>("reason");
  if (!project) return std::move(project).take_error();
  return record_or_error(p::snapshot_saved_book(*project, reason));
}

// Takes the snapshot from the book sent with the call, which may be ahead of the one on disk. The
// folder must still exist, since the snapshot belongs to it.
app::Answer snapshot_book(app::Call& call) {
  auto project = project_folder(call);
  auto book = call.arg<model::Book>("book");
  auto reason = call.arg<std::string>("reason");
  if (!project) return std::move(project).take_error();
  return record_or_error(p::snapshot_book_value(*project, book, reason));
}

// A list has its own JSON writer, shared with the World's list, so it does not go through
// `record_or_error`.
app::Answer list_snapshots(app::Call& call) {
  auto project = project_folder(call);
  if (!project) return std::move(project).take_error();
  auto listed = p::list_book_snapshots(*project);
  if (!listed) return std::move(listed).take_error();
  return p::snapshot_list_to_json(*listed);
}

app::Answer read_snapshot(app::Call& call) {
  auto project = project_folder(call);
  auto file = call.arg<std::string>("file");
  if (!project) return std::move(project).take_error();
  return record_or_error(p::read_book_snapshot_or_recovery(*project, file));
}

// Answers with what the restore returns, so the front end can go on from that value without a
// second read.
app::Answer restore_snapshot(app::Call& call) {
  auto project = project_folder(call);
  auto file = call.arg<std::string>("file");
  if (!project) return std::move(project).take_error();
  return record_or_error(p::restore_book_snapshot(*project, file));
}

// The World's counterpart of `snapshot_project`: it works from the saved file, which therefore has
// to exist.
app::Answer snapshot_world(app::Call& call) {
  auto file = world_file(call);
  auto reason = call.arg<std::string>("reason");
  if (!file) return std::move(file).take_error();
  return record_or_error(p::snapshot_saved_world(*file, reason));
}

// Takes the snapshot from the World sent with the call. Only the folder has to exist, so a World
// whose file is gone or was never saved can still be kept.
app::Answer snapshot_world_value(app::Call& call) {
  fs::path file = path_arg(call, "worldFile");
  auto world = world_arg(call, "world");
  auto reason = call.arg<std::string>("reason");
  // For "worlds/a.json" the folder "worlds" must exist. A bare "a.json" has no parent folder to
  // check and is refused.
  auto parent = p::parent_of(file);
  if (!parent || parent->empty() || !path_exists(*parent))
    return make_error("That world's folder is missing.");
  return record_or_error(p::snapshot_world_document(file, world, reason));
}

app::Answer list_world_snapshots(app::Call& call) {
  auto file = world_file(call);
  if (!file) return std::move(file).take_error();
  // The listing returns no Result, so once the file has been found this command has no further
  // error to report.
  return p::snapshot_list_to_json(p::list_world_snapshot_folder(*file));
}

app::Answer read_world_snapshot(app::Call& call) {
  auto file = world_file(call);
  auto name = call.arg<std::string>("file");
  if (!file) return std::move(file).take_error();
  auto read = p::read_world_snapshot_file(*file, name);
  if (!read) return std::move(read).take_error();
  // Only the World itself is answered; whatever else the read returns stays here.
  return app::record_answer(read->world);
}

// First half of a World restore: computes the review without writing the restored World. The front
// end can then send that review back as `expected` to `restore_world_snapshot`.
app::Answer review_world_snapshot_restore(app::Call& call) {
  fs::path file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("file");
  auto& state = call.state<app::CollabState>("state");
  // The file is not checked beforehand, so a missing one is reported by the guarded work. The
  // lambda borrows this function's locals and has to finish before the command returns.
  return record_or_error(with_session_guard<p::WorldRestoreReview>(
      state, [&]() -> Result<p::WorldRestoreReview> { return p::compute_world_restore_review(file, name); }));
}

// Second half of a World restore, and the one that writes. It runs under the same guard as the
// review, but the guard is let go between the two commands.
app::Answer restore_world_snapshot(app::Call& call) {
  fs::path file = path_arg(call, "worldFile");
  auto name = call.arg<std::string>("file");
  // Things may have changed between the two calls, so the review the author saw is passed down to
  // the writer together with the file and the snapshot's name.
  auto expected = call.arg<p::WorldRestoreReview>("expected");
  auto& state = call.state<app::CollabState>("state");
  return record_or_error(with_session_guard<model::World>(state, [&]() -> Result<model::World> {
    return p::write_restored_world_snapshot(file, name, expected);
  }));
}

}  // namespace

void register_snapshot_commands(app::AppContext& app) {
  app::register_command(app, "snapshot_project", snapshot_project);
  app::register_command(app, "snapshot_book", snapshot_book);
  app::register_command(app, "list_snapshots", list_snapshots);
  app::register_command(app, "read_snapshot", read_snapshot);
  app::register_command(app, "restore_snapshot", restore_snapshot);
  app::register_command(app, "snapshot_world", snapshot_world);
  app::register_command(app, "snapshot_world_value", snapshot_world_value);
  app::register_command(app, "list_world_snapshots", list_world_snapshots);
  app::register_command(app, "read_world_snapshot", read_world_snapshot);
  app::register_command(app, "review_world_snapshot_restore", review_world_snapshot_restore);
  app::register_command(app, "restore_world_snapshot", restore_world_snapshot);
}

}  // namespace sorvel::commands
