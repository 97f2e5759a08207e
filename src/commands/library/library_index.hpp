// The search index across the author's books and their Worlds.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_library_index_commands(app::AppContext& app);

}  // namespace sorvel::commands
