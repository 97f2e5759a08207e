/*
 * Turns six commands into calls on the persistence layer's shared blocks. A handler reads its
 * arguments, looks up the shared blocks path where the call needs one, and passes both to one
 * persistence function; a failure at either step becomes the command's error. Two small adapters
 * shape the outcome, one for results that carry a value and one for results that only succeed or
 * fail.
 */
#include "src/commands/library/shared_block_commands.hpp"

#include "json/record.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/series/member_book_tasks.hpp"
#include "src/persistence/series/shared_block_store.hpp"

namespace sorvel::commands {

namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

template <class T>
Result<std::string> as_json(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return json::write_compact(*result);
}

Result<std::string> as_null(Result<void> result) {
  // Success carries no value here, so the answer is the four characters null, which is valid JSON
  // where an empty string would not be.
  if (!result) return std::move(result).take_error();
  return std::string("null");
}

// A project path is text: one the storage layer refuses (a NUL byte in it) is a book that could
// not be opened, answered after the checks that come before the book is read.
app::Answer shared_blocks_list(app::Call&) {
  auto path = p::shared_blocks_path();
  if (!path) return std::move(path).take_error();
  return as_json(p::list_shared_blocks(*path));
}

app::Answer shared_block_promote(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto section = call.arg<std::string>("sectionId");
  auto name = call.arg<std::string>("name");
  auto path = p::shared_blocks_path();
  // A failed lookup returns here, before the book's path is handed to the storage layer.
  if (!path) return std::move(path).take_error();
  return as_json(p::promote_section_to_shared_block(*path, project, section, name));
}

app::Answer shared_block_push(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto section = call.arg<std::string>("sectionId");
  auto path = p::shared_blocks_path();
  if (!path) return std::move(path).take_error();
  return as_json(p::push_section_to_shared_block(*path, project, section));
}

app::Answer shared_block_detach(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto section = call.arg<std::string>("sectionId");
  // Detaching needs only the book and the section, so unlike the other five commands it cannot
  // fail on the shared blocks path.
  return as_null(p::detach_section_from_shared_block(project, section));
}

app::Answer shared_block_delete(app::Call& call) {
  auto id = call.arg<std::string>("id");
  auto path = p::shared_blocks_path();
  if (!path) return std::move(path).take_error();
  // No project is passed, so the store gets only the block's id and its own path.
  return as_null(p::delete_shared_block(*path, id));
}

app::Answer shared_blocks_sync(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto path = p::shared_blocks_path();
  if (!path) return std::move(path).take_error();
  return as_json(p::sync_book_from_shared_blocks(*path, project));
}

}  // namespace

void register_shared_block_commands(app::AppContext& app) {
  app::register_command(app, "shared_blocks_list", shared_blocks_list);
  app::register_command(app, "shared_block_promote", shared_block_promote);
  app::register_command(app, "shared_block_push", shared_block_push);
  app::register_command(app, "shared_block_detach", shared_block_detach);
  app::register_command(app, "shared_block_delete", shared_block_delete);
  app::register_command(app, "shared_blocks_sync", shared_blocks_sync);
}

}  // namespace sorvel::commands
