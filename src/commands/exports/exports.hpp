// The export commands: EPUB per retailer, the manuscript files, and pictures the front end saves.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_export_commands(app::AppContext& app);

}  // namespace sorvel::commands
