// Pieces of the synchronous arms that other features reuse.
#pragma once

#include <filesystem>
#include <functional>

#include "json/result.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"

namespace sorvel::commands {

// The user's Documents folder (XDG), else the home folder; "Could not determine
// documents directory" when there is neither.
Result<std::filesystem::path> documents_folder();

// Zooms the main window's web view to one of the fixed factors; the bare codes
// "INTERFACE_ZOOM_WINDOW", "INTERFACE_ZOOM_INVALID" and "INTERFACE_ZOOM_FAILED" otherwise.
Result<void> apply_interface_zoom(app::CallingWindow& window, double scale);

// Runs `operation` with the collaboration lock already held. An operation that ends by an
// exception leaves the session record unusable: what it changed half-way is not known, so every
// later guarded call refuses. A rejected argument is a refusal, not such an end.
template <class T, class Operation>
Result<T> run_marking_unusable_on_throw(app::CollabState& state, const Operation& operation) {
  try {
    return operation();
  } catch (const app::ArgumentError&) {
    throw;
  } catch (...) {
    state.unusable = true;
    throw;
  }
}

// Which sessions a guard refuses: one hosted or joined, or also a start or a join still
// connecting (the World commands refuse every role but idle).
enum class RefusedSessions { hosted_or_joined, any_role };

// Runs `operation` under the collaboration lock, refusing while a live editing session is
// hosted or joined, so no session can start while it runs. A start or a join still connecting
// holds no session yet: it installs its role only after the operation lets go of the lock. An
// exception ends it as `run_marking_unusable_on_throw` says.
template <class T>
Result<T> with_session_guard(app::CollabState& state, const std::function<Result<T>()>& operation,
                             RefusedSessions refused = RefusedSessions::hosted_or_joined) {
  std::lock_guard lock(state.mutex);
  if (state.unusable) return make_error("The editing session state is unavailable");
  const bool session = refused == RefusedSessions::any_role ? !state.role.free() : state.role.in_session();
  if (session) {
    return make_error("Finish the editing session before reviewing or replacing saved project data");
  }
  return run_marking_unusable_on_throw<T>(state, operation);
}

}  // namespace sorvel::commands
