#include "src/commands/world/world_argument.hpp"

#include <optional>
#include <string>
#include <utility>

#include "src/app/arguments.hpp"
#include "src/app/parsed_payload.hpp"
#include "src/commands/world/days_past_limit.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/world/store/world_text_read.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// The World saved at the call's `worldFile`, when the call names one and it reads.
std::optional<model::World> saved_world_of(app::Call& call) {
  const json::Value* file = app::find_argument(call, "worldFile");
  if (file == nullptr || !file->is_string()) return std::nullopt;
  auto guard = p::storage_lock();
  auto text = p::read_world_text(file->as_string());
  if (!text) return std::nullopt;
  auto world = model::world_from_json_text(text->view());
  if (!world) return std::nullopt;
  return std::move(*world);
}

}  // namespace

model::World world_arg(app::Call& call, std::string_view key) {
  if (app::find_argument(call, key) == nullptr) {
    throw app::ArgumentError(
        app::invalid_args_text(key, call.command(), app::missing_key_message(call.command(), key)));
  }
  std::optional<model::World> saved;
  const auto stored = [&]() -> const model::World* {
    saved = saved_world_of(call);
    return saved ? &*saved : nullptr;
  };
  // An expected World is only checked against the saved one, so that check names a change made
  // outside; a World the call writes is refused here.
  const auto changed_outside =
      key.starts_with("expected") ? ChangedOutside::LeaveToCheck : ChangedOutside::Refuse;
  if (auto taken =
          take_stored_days_past_limit(*call.parsed().value.as_object().find(key), stored, changed_outside);
      !taken)
    throw app::ArgumentError(std::move(taken).take_error().message);
  auto world = model::world_command_argument(call.parsed().value, key);
  if (!world) throw app::ArgumentError(app::invalid_args_text(key, call.command(), world.error()));
  return std::move(world).value();
}

}  // namespace sorvel::commands
