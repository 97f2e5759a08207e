// The live spelling commands of the editor and the proofing sweep of a whole book.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_spelling_commands(app::AppContext& app);

}  // namespace sorvel::commands
