// The series overview's read-only commands: a summary row and the matchable settings of every
// member book, in reading order.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_series_row_commands(app::AppContext& app);

}  // namespace sorvel::commands
