// The drafts of a book: listing, creating, renaming, deleting, opening and reading them.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_drafts_commands(app::AppContext& app);

}  // namespace sorvel::commands
