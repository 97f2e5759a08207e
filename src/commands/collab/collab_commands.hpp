// The commands of live collaboration: hosting a session, joining one, sending operations,
// leaving, and the session's status.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {
void register_collab_commands(app::AppContext& app);
}
