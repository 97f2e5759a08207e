// The changing commands do their file work in their own task under the storage lock;
// `draft_read_book` reads on the blocking pool.
#include "src/commands/drafts/drafts.hpp"

#include <filesystem>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/portable/portable_sync.hpp"
#include "src/commands/projects/project_guards.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// Takes the result by value, so that either the error or the record can be moved into the answer
// without a copy; the caller's result is spent afterwards.
template <class T>
app::Answer record_or_error(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return app::record_answer(std::move(*result));
}

// A draft operation that succeeded brings the book's portable folder up to date behind it.
template <class T>
app::Answer record_and_follow(app::Call& call, const std::string& project_path, Result<T> result) {
  // Must come before the move on the next line, while `result` still holds its outcome. A failed
  // operation skips it, so a change that did not happen starts no sync. The answer is built from
  // the draft operation alone.
  if (result) portable::sync_portable_after_draft_change(call.app(), project_path);
  return record_or_error(std::move(result));
}

// Has no folder check and no error branch: whatever state the store returns for this path becomes
// the answer.
app::Answer drafts_get(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return app::record_answer(p::read_drafts_state(project_path));
}

// Sets the pattern of the four changing commands: read the arguments, check the folder, run the
// operation on the checked folder, then let the portable copy follow. The sync gets the path text,
// the operation the checked folder.
app::Answer draft_create(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  // A missing name is handed on as missing; no default is made up here, so naming the draft is
  // left to p::create_draft.
  auto name = call.optional_arg<std::string>("name");
  auto folder = require_project_folder(project_path);
  if (!folder) return std::move(folder).take_error();
  return record_and_follow(call, project_path, p::create_draft(*folder, name));
}

app::Answer draft_rename(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto draft_id = call.arg<std::string>("draftId");
  auto name = call.arg<std::string>("name");
  auto folder = require_project_folder(project_path);
  if (!folder) return std::move(folder).take_error();
  return record_and_follow(call, project_path, p::rename_draft(*folder, draft_id, name));
}

app::Answer draft_delete(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto draft_id = call.arg<std::string>("draftId");
  auto folder = require_project_folder(project_path);
  if (!folder) return std::move(folder).take_error();
  return record_and_follow(call, project_path, p::delete_draft(*folder, draft_id));
}

// Opening another draft counts as a change like the others, so the portable folder follows it too.
app::Answer draft_switch(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto draft_id = call.arg<std::string>("draftId");
  auto folder = require_project_folder(project_path);
  if (!folder) return std::move(folder).take_error();
  return record_and_follow(call, project_path, p::switch_draft(*folder, draft_id));
}

// Neither switches drafts nor starts a sync. The folder is not checked first, so a bad path shows
// up as the error of the read itself.
app::Answer draft_read_book(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto draft_id = call.arg<std::string>("draftId");
  // The job captures copies of both texts because it runs away from this task and must not lean on
  // its local variables.
  auto text =
      call.app().runtime().run_blocking<std::string>([project_path, draft_id]() -> Result<std::string> {
        try {
          return p::read_saved_draft(project_path, draft_id);
        } catch (...) {
          // Any exception of the read ends here as an ordinary error, so it reaches the code below
          // as a failed result.
          return make_error("Reading the saved draft was interrupted.");
        }
      });
  // A read dropped unrun, as the program stops, was interrupted as surely as one that broke off.
  if (!text && text.error() == app::Runtime::kBlockingTaskCancelled)
    return make_error("Reading the saved draft was interrupted.");
  // Comes after the test for cancellation, which would otherwise let the runtime's internal text
  // through to the front end. The store's own errors pass unchanged.
  if (!text) return std::move(text).take_error();
  return app::string_answer(*text);
}

// Answers null on success, not a drafts record, and starts no portable sync, unlike the four
// changing commands. A caller that wants the state afterwards has to ask with `drafts_get`.
app::Answer recover_drafts_transaction(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto folder = require_project_folder(project_path);
  if (!folder) return std::move(folder).take_error();
  if (auto r = p::recover_draft_transaction(*folder); !r) return std::move(r).take_error();
  return app::null_answer();
}

}  // namespace

void register_drafts_commands(app::AppContext& app) {
  app::register_command(app, "drafts_get", drafts_get);
  app::register_command(app, "draft_create", draft_create);
  app::register_command(app, "draft_rename", draft_rename);
  app::register_command(app, "draft_delete", draft_delete);
  app::register_command(app, "draft_switch", draft_switch);
  app::register_command(app, "draft_read_book", draft_read_book);
  app::register_command(app, "recover_drafts_transaction", recover_drafts_transaction);
}

}  // namespace sorvel::commands
