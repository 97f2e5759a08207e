// The commands of the World reader export: the preflight that renders the reader and reports
// its findings, and the write that renders it again and saves it when nothing changed.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_world_reader_commands(app::AppContext& app);

}  // namespace sorvel::commands
