#include "src/app/lifecycle/exit_guard.hpp"

#include "src/app/managed_states.hpp"

namespace sorvel::app {

bool on_exit_requested(AppContext& app, std::optional<int> code) {
  if (code && *code == restart_exit_code) return false;
  if (auto* exit = app.states().find<ExitState>(); exit && exit->exit_allowed.load()) return false;
  (void)app.emit("app-exit-requested", "null");  // the exit stays prevented even if the page is gone
  return true;
}

bool run_event_handler(AppContext& app, const RunEvent& event) {
  switch (event.kind) {
    case RunEvent::Kind::ExitRequested:
      return on_exit_requested(app, event.code);
    case RunEvent::Kind::Exit:
      on_exit(app);
      return false;
    case RunEvent::Kind::Other:
      break;
  }
  return false;
}

void on_exit(AppContext& app) {
  if (auto* transport = app.states().find<AmbientTransport>()) stop_ambient_transport(*transport);
  if (auto* collab = app.states().find<CollabState>()) stop_collab_session(*collab);
}

void stop_collab_session(CollabState& state) {
  // The session's record goes only after its stop: a guest's record ending first would end its
  // session without the goodbye.
  CollabRole role;
  std::vector<std::function<void()>> leftovers;
  {
    std::lock_guard lock(state.mutex);
    std::swap(role, state.role);
    leftovers.swap(state.ended_leftovers);
    state.generation += 1;  // a start or join still on its way is abandoned
  }
  if (auto* host = std::get_if<CollabRole::Host>(&role.state); host && host->stop) host->stop();
  if (auto* guest = std::get_if<CollabRole::Guest>(&role.state); guest && guest->stop) guest->stop();
  for (auto& leftover : leftovers) leftover();
}

void stop_ambient_transport(AmbientTransport& transport) {
  std::optional<AmbientTransport::AmbientRegistration> dropped;
  {
    std::lock_guard lock(transport.mutex);
    dropped.swap(transport.registration);
  }
  if (dropped && dropped->server && dropped->server->abort) dropped->server->abort();
}

}  // namespace sorvel::app
