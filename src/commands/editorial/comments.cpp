// The comment threads of a book in the margin of the editor: read, start, answer, resolve or
// reopen, delete, and follow their words where the author's edits moved them. Each command works
// in its own task under the storage lock.
#include "src/app/arguments.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/persistence/comments/comments_store.hpp"
#include "src/persistence/files/storage_lock.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// Shared end of the five changing commands. Each answers with the comments file the store returns,
// not just the thread concerned, so the front end can refresh the whole margin from one answer.
app::Answer file_answer(Result<model::CommentsFile> file) {
  if (!file) return std::move(file).take_error();
  return app::record_answer(*file);
}

// The folder is checked before the lock is taken, so a refused path returns without waiting for
// other storage work.
app::Answer comments_get(app::Call& call) {
  auto project = require_project_folder(call.arg<std::string>("projectPath"));
  if (!project) return std::move(project).take_error();
  // Held until the function returns, so the load below runs under it. This is the one command here
  // that takes the lock itself; the others hand their work straight to the store.
  auto lock = p::storage_lock();
  // Loading gives a plain file and not a Result, which is why `file_answer` is not used.
  return app::record_answer(p::load_comments_file(*project));
}

// The front end sends the complete thread, and no field of it is checked or filled in here. It is
// moved into the store, so `thread` must not be read after the call.
app::Answer comment_thread_create(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto thread = call.arg<model::CommentThread>("thread");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return file_answer(p::create_comment_thread(*project, std::move(thread)));
}

// One command both resolves and reopens: `resolved` is the state wanted, not a toggle, so sending
// true twice asks for the same state twice.
app::Answer comment_set_resolved(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto thread_id = call.arg<std::string>("threadId");
  auto resolved = call.arg<bool>("resolved");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return file_answer(p::set_comment_thread_resolved(*project, thread_id, resolved));
}

// The reply is a whole CommentMessage, added to the thread named by `threadId`. An id that matches
// no thread is for the store to judge; this command does not look it up.
app::Answer comment_reply(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto thread_id = call.arg<std::string>("threadId");
  auto message = call.arg<model::CommentMessage>("message");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return file_answer(p::add_comment_reply(*project, thread_id, std::move(message)));
}

// Removes a whole thread; no command here deletes a single message.
app::Answer comment_thread_delete(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto thread_id = call.arg<std::string>("threadId");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  return file_answer(p::delete_comment_thread(*project, thread_id));
}

// The threads whose words the author's edits moved, each with its new block, start and end.
app::Answer comment_threads_move(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto threads = call.arg<std::vector<model::CommentThread>>("threads");
  auto project = require_project_folder(project_path);
  if (!project) return std::move(project).take_error();
  // All moved threads go to the store in one call, so one answer covers them together. An empty
  // list is passed on like any other, with no shortcut here.
  return file_answer(p::move_comment_threads(*project, threads));
}

}  // namespace

// The only function of these commands visible outside; the handlers sit in the unnamed namespace
// and are reached by the names given here.
void register_comment_commands(app::AppContext& app) {
  app::register_command(app, "comments_get", comments_get);
  app::register_command(app, "comment_thread_create", comment_thread_create);
  app::register_command(app, "comment_set_resolved", comment_set_resolved);
  app::register_command(app, "comment_reply", comment_reply);
  app::register_command(app, "comment_thread_delete", comment_thread_delete);
  app::register_command(app, "comment_threads_move", comment_threads_move);
}

}  // namespace sorvel::commands
