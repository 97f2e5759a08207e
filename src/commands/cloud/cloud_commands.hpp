// The cloud shelf's commands: upload, update, restore, discard and the local book checks. Each
// runs its work on the blocking pool and rejects with a cloud error object (code, detail and,
// when known, status and book) written as JSON.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_cloud_commands(app::AppContext& app);

}  // namespace sorvel::commands
