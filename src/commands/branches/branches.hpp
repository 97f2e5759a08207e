// Experimental branches of a book: the owners of the open book, making a branch, listing the
// book's branches, and moving between a branch's working copy and its original.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_branches_commands(app::AppContext& app);

}  // namespace sorvel::commands
