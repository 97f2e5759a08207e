// The writing desk of a book: where the author left it, and the start-clean choice.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_desk_commands(app::AppContext& app);

}  // namespace sorvel::commands
