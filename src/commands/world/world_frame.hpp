// What every World command shares: the session guard around operations that review or replace
// saved World or book data (the series registry's among them), and the answer of a whole World.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "json/result.hpp"
#include "model/world/world_document.hpp"
#include "src/app/arguments.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

// Runs `operation` while the editing-session record is locked: refused at once in any role but
// idle (a session hosted, joined, or still connecting) or when the record is unusable; otherwise
// the lock is held until the operation returns (session lock first, then the storage lock, then
// the World save lock).
template <class T>
Result<T> run_session_guarded(app::CollabState& state, const std::function<Result<T>()>& operation) {
  return with_session_guard<T>(state, operation, RefusedSessions::any_role);
}

// The session guard around an operation on the series registry, whose path `body` is given.
inline app::Answer with_series_registry(
    app::Call& call, const std::function<Result<std::string>(const std::filesystem::path&)>& body) {
  auto& state = call.state<app::CollabState>("state");
  auto answer = run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    auto registry = persistence::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    return body(*registry);
  });
  if (!answer) return std::move(answer).take_error();
  return std::move(*answer);
}

// The answer of an operation that gives a World: its compact JSON.
inline app::Answer world_answer(model::World world) { return model::to_json_value_boxed(std::move(world)); }

}  // namespace sorvel::commands
