// The commands of a book's portable manuscript folder: its status, connecting, changing or
// disconnecting it, showing it in the file manager, and the review and acceptance of edits
// made there.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_portable_commands(app::AppContext& app);

}  // namespace sorvel::commands
