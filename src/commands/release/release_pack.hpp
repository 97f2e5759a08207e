// The batch exports of a release: `export_release_pack` (the products of a preset) and
// `publish_package` (what one retailer needs, with a metadata sheet and a checklist).
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_release_pack_commands(app::AppContext& app);

}  // namespace sorvel::commands
