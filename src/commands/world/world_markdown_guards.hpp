// The World Markdown import's review and history, as far as the World commands own them.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_markdown_guard_commands(app::AppContext& app);

}  // namespace sorvel::commands
