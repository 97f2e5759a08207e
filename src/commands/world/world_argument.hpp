// A World-valued argument of a command (`world`, `expected`, `expectedWorld`), read by the
// World's command reader. A missing key or a refusal rejects the call, naming the argument and
// the command, before anything is read or written.
#pragma once

#include <string_view>
#include <utility>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/parsed_payload.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::commands {

inline model::World world_arg(app::Call& call, std::string_view key) {
  if (app::find_argument(call, key) == nullptr) {
    throw app::ArgumentError(
        app::invalid_args_text(key, call.command(), app::missing_key_message(call.command(), key)));
  }
  auto world = model::world_command_argument(call.parsed().value, key);
  if (!world) throw app::ArgumentError(app::invalid_args_text(key, call.command(), world.error()));
  return std::move(world).value();
}

}  // namespace sorvel::commands
