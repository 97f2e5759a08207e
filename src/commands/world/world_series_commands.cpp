/*
 * Answers two commands about a series' shared World: one saves review decisions, the other lists
 * seed choices. Saving finds the World through the series registry, checks the decisions against
 * the World the caller sent as expected, then hands both to the store. Listing runs inside
 * run_session_guarded, loads the series list and passes the preparation callback on with it. That
 * callback is shared by the whole process behind a mutex and is looked up anew for each listing,
 * so it may be installed after the commands are registered.
 */
#include "src/commands/world/world_series_commands.hpp"

#include <mutex>

#include "src/app/arguments.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/dispatcher.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/commands/world/world_lookup.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/world/store/series_decisions.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

std::mutex preparation_mutex;
p::PrepareSeriesTransfer installed_preparation;

// Returns a copy, so the mutex is released before the callback runs and a long preparation does
// not block set_series_transfer_preparation. A listing that already took its copy keeps it when
// another is installed. With nothing installed, the fallback fails each request with the
// not-available text, so the caller gets a callable function in both cases.
p::PrepareSeriesTransfer series_transfer_preparation() {
  std::lock_guard lock(preparation_mutex);
  if (installed_preparation) return installed_preparation;
  return [](const model::series_transfer::Request&) -> Result<void> {
    return make_error(app::not_available_text("world_prepare_series_transfer"));
  };
}

// A decision of another series may only be carried over exactly as the review saw it.
Result<void> check_series_decisions(const std::string& series_id, const model::World& expected,
                                    const std::vector<model::WorldAssistanceDecision>& decisions) {
  for (const auto& decision : decisions) {
    if (decision.scope != "series" || decision.scope_id == series_id) continue;
    const auto& seen = expected.assistance_decisions;
    // While series A is being saved, a decision of series B passes if an equal one is in expected;
    // otherwise the entire save is refused. A decision the caller left out is not noticed here.
    if (std::find(seen.begin(), seen.end(), decision) == seen.end()) {
      return make_error("A review decision belongs to a different series.");
    }
  }
  return {};
}

app::Answer world_series_decisions_save(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  auto expected = world_arg(call, "expected");
  auto decisions = call.arg<std::vector<model::WorldAssistanceDecision>>("decisions");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  auto lookup = world_for_series_lookup(series_id, *registry);
  if (!lookup) return std::move(lookup).take_error();
  if (!lookup->world_file)
    return make_error("This series needs its own World before saving review decisions.");
  if (auto checked = check_series_decisions(series_id, expected, decisions); !checked) {
    return std::move(checked).take_error();
  }
  auto saved = p::series_decisions_save(*lookup->world_file, expected, decisions);
  if (!saved) return std::move(saved).take_error();
  return world_answer(std::move(*saved));
}

Result<std::vector<p::SeedChoice>> series_seed_choices(const fs::path& registry,
                                                       const std::string& series_id) {
  // Held until the choices are built, so the list is loaded and used under one hold of the lock.
  auto guard = p::storage_lock();
  // Reading the list finishes or rolls back a pending series transfer first.
  auto list = p::load_series_list(registry);
  if (!list) return std::move(list).take_error();
  return p::list_series_seed_choices(*list, series_id, series_transfer_preparation());
}

app::Answer world_series_seed_choices(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  auto& state = call.state<app::CollabState>("state");
  auto choices =
      run_session_guarded<std::vector<p::SeedChoice>>(state, [&]() -> Result<std::vector<p::SeedChoice>> {
        auto registry = p::series_registry_path();
        if (!registry) return std::move(registry).take_error();
        return series_seed_choices(*registry, series_id);
      });
  if (!choices) return std::move(choices).take_error();
  return p::seed_choices_to_json(*choices);
}

}  // namespace

void set_series_transfer_preparation(p::PrepareSeriesTransfer prepare) {
  std::lock_guard lock(preparation_mutex);
  installed_preparation = std::move(prepare);
}

void register_world_series_commands(app::AppContext& app) {
  app::register_command(app, "world_series_decisions_save", world_series_decisions_save);
  app::register_command(app, "world_series_seed_choices", world_series_seed_choices);
}

}  // namespace sorvel::commands
