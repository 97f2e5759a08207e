// The ambient sound of the writing desk: the library, and the loopback URL that plays a sound.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_ambient_commands(app::AppContext& app);

}  // namespace sorvel::commands
