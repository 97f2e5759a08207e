/*
 * Takes a companion book from preparation to commit across separate calls, holding the prepared
 * work in memory in between. Preparing stores the result under a fresh identifier and replies with
 * a review that carries it; committing takes that entry out of the shared map and hands it to the
 * store; discarding just drops it. The map lives in app::WorldCompanions and is touched only under
 * its mutex, while prepare and commit also run inside the session guard on CollabState.
 */
#include "src/commands/world_companion/companion_commands.hpp"

#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/world_companion/store/companion_files.hpp"
#include "src/world_companion/store/companion_store.hpp"

namespace sorvel::commands {
namespace {

namespace c = sorvel::companion;

// At most this many reviews wait for their commit or discard at once.
constexpr std::size_t kOpenReviews = 4;
constexpr const char* kStateUnavailable = "Companion review state is unavailable.";

// Runs `work` under the review-state lock; a holder that fails abnormally leaves the state refused.
template <class T, class F>
Result<T> with_reviews(app::WorldCompanions& reviews, F&& work) {
  // Held for the whole of `work`, so a check and the change that relies on it, such as the size
  // test and the emplace, cannot be split by another call.
  std::lock_guard lock(reviews.mutex);
  if (reviews.unusable) return make_error(kStateUnavailable);
  try {
    return work();
  } catch (...) {
    // Only a thrown exception marks the state unusable; a Result that holds an error passes
    // through and later calls go on as before.
    reviews.unusable = true;
    throw;
  }
}

app::Answer world_prepare_companion(app::Call& call) {
  auto request = call.arg<c::CompanionRequest>("request");
  auto& reviews = call.state<app::WorldCompanions>("state");
  auto& collab = call.state<app::CollabState>("collab");
  // Prepare and commit both enter the session guard first and take the review lock inside it; a
  // new command that needs both should nest them the same way.
  auto answer = with_session_guard<std::string>(collab, [&] {
    return with_reviews<std::string>(reviews, [&]() -> Result<std::string> {
      // With four entries 4 >= 4 holds, so a fifth review is refused, and before any preparing
      // work is done.
      if (reviews.entries.size() >= kOpenReviews) {
        return make_error("Close an existing companion review before opening another.");
      }
      auto prepared = c::prepare_companion(request);
      if (!prepared) return std::move(prepared).take_error();
      const std::string id = persistence::new_uuid_v4();
      // The identifier goes into the reply only; the kept review is the one a commit answers.
      prepared->review.preparation_id = id;
      std::string reply = c::write_companion_review(prepared->review);
      prepared->review.preparation_id.reset();
      // `*prepared` is moved from here, so the reply must already be written.
      reviews.entries.emplace(id, std::make_shared<c::PreparedCompanion>(std::move(*prepared)));
      return reply;
    });
  });
  if (!answer) return std::move(answer).take_error();
  return *answer;
}

app::Answer world_commit_companion(app::Call& call) {
  auto preparation_id = call.arg<std::string>("preparationId");
  auto world_file = call.arg<std::string>("worldFile");
  auto world_id = call.arg<std::string>("worldId");
  auto destination = call.arg<std::string>("destination");
  auto& reviews = call.state<app::WorldCompanions>("state");
  auto& collab = call.state<app::CollabState>("collab");
  auto answer = with_session_guard<std::string>(collab, [&]() -> Result<std::string> {
    auto taken = with_reviews<std::shared_ptr<void>>(reviews, [&]() -> Result<std::shared_ptr<void>> {
      auto found = reviews.entries.find(preparation_id);
      if (found == reviews.entries.end()) return make_error("The companion review expired. Review it again.");
      const auto& prepared = *static_cast<const c::PreparedCompanion*>(found->second.get());
      // A mismatch returns before the erase, so the review stays open and a call with the right
      // values can still commit it.
      if (prepared.world_file_given != world_file || prepared.world_id != world_id ||
          prepared.destination_given != destination) {
        return make_error("This companion review belongs to a different World or destination.");
      }
      // Moving the entry out under the lock lets one call only commit it; a second finds nothing
      // and is told the review expired. The commit then runs with the lock released, and if it
      // fails the companion has to be prepared again.
      std::shared_ptr<void> entry = std::move(found->second);
      reviews.entries.erase(found);
      return entry;
    });
    if (!taken) return std::move(taken).take_error();
    auto review = c::commit_companion(*static_cast<const c::PreparedCompanion*>(taken->get()));
    if (!review) return std::move(review).take_error();
    return c::write_companion_review(*review);
  });
  if (!answer) return std::move(answer).take_error();
  return *answer;
}

app::Answer world_discard_companion(app::Call& call) {
  auto preparation_id = call.arg<std::string>("preparationId");
  auto& reviews = call.state<app::WorldCompanions>("state");
  std::shared_ptr<void> dropped;  // freed after the lock is released
  auto done = with_reviews<bool>(reviews, [&]() -> Result<bool> {
    auto found = reviews.entries.find(preparation_id);
    // An unknown identifier is no error, so discarding twice, or after a commit, still answers
    // null.
    if (found != reviews.entries.end()) {
      dropped = std::move(found->second);
      reviews.entries.erase(found);
    }
    return true;
  });
  if (!done) return std::move(done).take_error();
  return app::null_answer();
}

}  // namespace

void register_world_companion_commands(app::AppContext& app) {
  c::install_companion_recovery();
  app::register_command(app, "world_prepare_companion", world_prepare_companion);
  app::register_command(app, "world_commit_companion", world_commit_companion);
  app::register_command(app, "world_discard_companion", world_discard_companion);
}

}  // namespace sorvel::commands
