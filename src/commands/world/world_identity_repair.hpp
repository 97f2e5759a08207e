// The identity repair commands: read the saved World for repair, prepare a reviewed draft, apply
// it. All three run behind the editing-session guard.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_identity_repair_commands(app::AppContext& app);

}  // namespace sorvel::commands
