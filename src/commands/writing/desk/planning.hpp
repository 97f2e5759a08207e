// The book's plan: its planning pages, Part layouts, revision tasks and goals, chapter briefs.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_planning_commands(app::AppContext& app);

}  // namespace sorvel::commands
