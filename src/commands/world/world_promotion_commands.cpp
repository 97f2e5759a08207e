#include "src/commands/world/world_promotion_commands.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world_promotion/promotion_origin.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

app::Answer world_promotion_origin(app::Call& call) {
  const auto series_id = call.arg<std::string>("seriesId");
  auto& state = call.state<app::CollabState>("state");
  auto summary = run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    return p::promotion_origin(*registry, series_id);
  });
  if (!summary) return std::move(summary).take_error();
  return std::move(*summary);
}

}  // namespace

void register_world_promotion_commands(app::AppContext& app) {
  app::register_command(app, "world_promotion_origin", world_promotion_origin);
}

}  // namespace sorvel::commands
