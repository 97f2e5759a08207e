// The commands of a series' shared World: its shared review decisions and the books that may
// seed it.
#pragma once

#include "src/app/app_context.hpp"
#include "src/persistence/series/series_seed_choice.hpp"

namespace sorvel::commands {

void register_world_series_commands(app::AppContext& app);

// The trial series transfer behind the seed choices, installed by the series transfer store.
// Until one is installed every book is offered as unavailable, with the reason that the
// transfer is not available in this build.
void set_series_transfer_preparation(persistence::PrepareSeriesTransfer prepare);

}  // namespace sorvel::commands
