// session_suggestions_*: the author's review of suggested edits. Every call is one job on the
// blocking pool that holds the collaboration session lock for the whole store operation, so a
// guest, or a session still being set up, can neither read nor change the author's review.
#include "src/app/arguments.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/suggestion_store/suggestion_recovery.hpp"
#include "src/persistence/suggestion_store/suggestion_store.hpp"
#include "src/persistence/suggestion_store/suggestions_file.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
using Job = std::function<Result<std::string>()>;

// Each command handler copies its arguments out of the call and posts one job; the job enters
// suggestion_gate through a guarded_ function, and the gate runs the store call. The store answers
// a document or a snapshot, which becomes JSON text inside that same operation, so a refusal, a
// store error and a success all come back as one Result<std::string>. Jobs hold the collaboration
// state by reference and their other arguments by value. Registration installs the suggestion
// recovery before it adds the first command.
Result<std::string> document_text(Result<model::Document> document) {
  if (!document) return std::move(document).take_error();
  return p::serialize_suggestions_document_compact(*document);
}

// Takes the Result by value so that a store call can be passed straight in; an error is moved on
// unchanged and the empty snapshot is not touched.
Result<std::string> snapshot_text(Result<p::SuggestionSnapshot> snapshot) {
  if (!snapshot) return std::move(snapshot).take_error();
  return p::suggestion_snapshot_to_json(*snapshot);
}

Result<std::string> guarded_load_suggestions(app::CollabState& state, const std::string& project) {
  return suggestion_gate(state, [&] { return document_text(p::load_suggestions(project)); });
}

// The expected revision goes to the store as given, so whatever is made of it is decided under the
// session lock and not before it is taken.
Result<std::string> guarded_save_suggestions(app::CollabState& state, const std::string& project,
                                             std::uint64_t expected,
                                             const std::vector<model::Suggestion>& suggestions) {
  return suggestion_gate(state,
                         [&] { return document_text(p::save_suggestions(project, expected, suggestions)); });
}

Result<std::string> guarded_snapshot_suggestions(app::CollabState& state, const std::string& project) {
  return suggestion_gate(state, [&] { return snapshot_text(p::snapshot_suggestions(project)); });
}

// Carries two revisions, one sent as "expectedRevision" and one for the single suggestion, besides
// the book the caller expects. It answers a snapshot, where saving answers a document.
Result<std::string> guarded_decide_suggestion(app::CollabState& state, const std::string& project,
                                              std::uint64_t expected, const std::string& suggestion_id,
                                              std::uint64_t expected_suggestion, model::Status decision,
                                              const json::Value& expected_book) {
  // Capturing by reference is enough here: the gate returns the operation's own result, so the
  // operation has run before these parameters go.
  return suggestion_gate(state, [&] {
    return snapshot_text(
        p::decide_suggestion(project, expected, suggestion_id, expected_suggestion, decision, expected_book));
  });
}

// One job on the pool for blocking work; the command's task only waits for it.
app::Answer on_pool(app::Call& call, Job job) {
  return storage_job(call, std::move(job), "Suggestion storage task failed: ");
}

app::Answer session_suggestions_load(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto& state = call.state<app::CollabState>("state");
  // The job can run after this handler has returned, so the project path is copied into it. The
  // state is only referenced and must outlive every job posted.
  return on_pool(call, [&state, project] { return guarded_load_suggestions(state, project); });
}

app::Answer session_suggestions_save(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto expected = call.arg<std::uint64_t>("expectedRevision");
  auto suggestions = call.arg<std::vector<model::Suggestion>>("suggestions");
  auto& state = call.state<app::CollabState>("state");
  // The list is moved into the job to spare a copy; nothing in the handler may read it after this.
  return on_pool(call, [&state, project, expected, suggestions = std::move(suggestions)] {
    return guarded_save_suggestions(state, project, expected, suggestions);
  });
}

app::Answer session_suggestions_snapshot(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto& state = call.state<app::CollabState>("state");
  return on_pool(call, [&state, project] { return guarded_snapshot_suggestions(state, project); });
}

app::Answer session_suggestions_decide(app::Call& call) {
  auto project = call.arg<std::string>("projectPath");
  auto expected = call.arg<std::uint64_t>("expectedRevision");
  auto suggestion_id = call.arg<std::string>("suggestionId");
  // Both revisions are std::uint64_t, so swapping them would still compile. Keep the order of
  // guarded_decide_suggestion: project, expected revision, suggestion id, suggestion revision.
  auto expected_suggestion = call.arg<std::uint64_t>("expectedSuggestionRevision");
  auto decision = call.arg<model::Status>("decision");
  auto expected_book = call.arg<json::Value>("expectedBook");
  auto& state = call.state<app::CollabState>("state");
  return on_pool(call,
                 [&state, project, expected, suggestion_id, expected_suggestion, decision, expected_book] {
                   return guarded_decide_suggestion(state, project, expected, suggestion_id,
                                                    expected_suggestion, decision, expected_book);
                 });
}

}  // namespace

Result<std::string> suggestion_gate(app::CollabState& state, const Job& operation) {
  // Taken before anything is read: if the role were checked first, the session could change hands
  // between the check and the store work.
  std::lock_guard lock(state.mutex);
  // Checked ahead of the role, because a record left half-changed may hold a role that no longer
  // means anything.
  if (state.unusable) return make_error("The editing session state is unavailable");
  // The refused roles are named one by one and any other passes, so a new role that must not touch
  // the review has to be added here.
  if (state.role.is<app::CollabRole::Connecting>() || state.role.is<app::CollabRole::Guest>()) {
    return make_error(
        "Only the author can save or review suggested edits. Guests send suggestions through the editing "
        "session.");
  }
  // The result is built before the lock's destructor runs, so the store work and any marking of
  // the record both happen under the mutex.
  return run_marking_unusable_on_throw<std::string>(state, operation);
}

void register_session_suggestion_commands(app::AppContext& app) {
  // Comes first so that no suggestion command can be reached before the recovery is in place.
  p::install_suggestion_recovery();
  app::register_command(app, "session_suggestions_load", session_suggestions_load);
  app::register_command(app, "session_suggestions_save", session_suggestions_save);
  app::register_command(app, "session_suggestions_snapshot", session_suggestions_snapshot);
  app::register_command(app, "session_suggestions_decide", session_suggestions_decide);
}

}  // namespace sorvel::commands
