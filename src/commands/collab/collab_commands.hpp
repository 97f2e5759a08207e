// The commands of live collaboration: hosting a session, joining one, sending operations,
// leaving, and the session's status.
#pragma once

#include <cstdint>

#include "src/app/app_context.hpp"
#include "src/app/managed_states.hpp"
#include "src/collab/server/host_session.hpp"

namespace sorvel::commands {
void register_collab_commands(app::AppContext& app);

// The event sink of the session reserved with `ticket`: its events reach the front end only while
// the session generation still equals the ticket, and a guest session that ended by itself frees
// the role. The role record is held weakly; a session that outlives it still speaks, but cannot
// free a role that is gone.
collab::EventEmitter make_session_event_filter(app::AppContext& app, app::CollabState& state,
                                               std::uint64_t ticket);
}  // namespace sorvel::commands
