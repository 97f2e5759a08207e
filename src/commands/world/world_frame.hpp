// What every World command shares: the session guard around operations that review or replace
// saved World or book data, and the reading of a whole World argument.
#pragma once

#include <functional>
#include <string_view>

#include "json/result.hpp"
#include "model/world/world_document.hpp"
#include "src/app/arguments.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"

namespace sorvel::commands {

// Runs `operation` while the editing-session record is locked: refused at once while a live
// editing session runs or when the record is unusable; otherwise the lock is held until the
// operation returns (session lock first, then the storage lock, then the World save lock).
template <class T>
Result<T> run_session_guarded(app::CollabState& state, const std::function<Result<T>()>& operation) {
  return with_live_session_guard<T>(state, operation);
}

// The answer of an operation that gives a World: its compact JSON.
inline app::Answer world_answer(const model::World& world) {
  std::string out;
  model::world_to_json_writer(world, out);
  return out;
}

}  // namespace sorvel::commands
