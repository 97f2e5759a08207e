// Review copies (batch export, log, upload reading) and the first-export record.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_review_copy_commands(app::AppContext& app);

}  // namespace sorvel::commands
