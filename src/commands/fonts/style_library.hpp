#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

// style_library_list, style_library_save and style_library_delete: the author's saved styles.
void register_style_library_commands(app::AppContext& app);

}  // namespace sorvel::commands
