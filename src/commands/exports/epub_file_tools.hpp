// The tools for an EPUB file already on disk: `epub_weight_report` and `shrink_epub_file`.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_epub_file_tool_commands(app::AppContext& app);

}  // namespace sorvel::commands
