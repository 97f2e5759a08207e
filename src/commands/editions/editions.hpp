// The editions ledger of a book: read, recorded from the book as it is, forgotten, replaced.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_editions_commands(app::AppContext& app);

}  // namespace sorvel::commands
