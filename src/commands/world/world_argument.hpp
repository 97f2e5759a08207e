// A World-valued argument of a command (`world`, `expected`, `expectedWorld`), read by the
// World's command reader. A missing key or a refusal rejects the call, naming the argument and
// the command, before anything is read or written.
#pragma once

#include <string_view>

#include "model/world/world_document.hpp"
#include "src/app/command_registry.hpp"

namespace sorvel::commands {

// A day the window gave back past the 64-bit limit is first taken from the World of the call's
// `worldFile`, or the call is refused in the author's words.
model::World world_arg(app::Call& call, std::string_view key);

}  // namespace sorvel::commands
