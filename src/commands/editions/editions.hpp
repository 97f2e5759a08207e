// The editions ledger of a book (read, recorded from the book as it is, forgotten, replaced) and
// its review team.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_editions_commands(app::AppContext& app);

}  // namespace sorvel::commands
