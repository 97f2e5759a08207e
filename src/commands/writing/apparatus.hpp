// A book's apparatus: read for the editor, saved, and sources imported from bibliography text.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_apparatus_commands(app::AppContext& app);

}  // namespace sorvel::commands
