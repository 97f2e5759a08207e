// Font commands (glyph coverage, the web-font catalogue and downloads, the curated list).
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_font_commands(app::AppContext& app);

}  // namespace sorvel::commands
