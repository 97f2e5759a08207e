// The ambient sound library of the writing desk: loading it with the sources that cannot play.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_ambient_commands(app::AppContext& app);

}  // namespace sorvel::commands
