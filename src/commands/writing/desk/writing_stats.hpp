// The author's writing statistics across every book: days, streak, goals, challenges and
// milestones in "writing_stats.json" of the application's data folder.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_writing_stats_commands(app::AppContext& app);

}  // namespace sorvel::commands
