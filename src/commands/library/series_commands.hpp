// The commands of the author's series: the registry (list, create, rename, delete, members and
// their order and details), the reviewed rename plan, and the series-wide updates of member
// books (series facts, "Also by" lists, matched settings, a pushed style, batch export).
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_series_commands(app::AppContext& app);

}  // namespace sorvel::commands
