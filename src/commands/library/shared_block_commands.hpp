// The commands of the author's shared blocks: list, promote a back-matter section, push a
// section's content into its block, detach a section, delete a block, and bring a book's linked
// sections up to date with their blocks.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_shared_block_commands(app::AppContext& app);

}  // namespace sorvel::commands
