/*
 * Connects the launch plan's two commands to its storage. Loading hands its arguments to a guarded
 * reader with a limit of 8000 ms, while patching runs as a blocking job on the app's runtime. Both
 * take the project path from the call before the work starts.
 */
#include "src/commands/release/runway.hpp"

#include <chrono>

#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/release/runway_io.hpp"
#include "src/persistence/runway/runway_store.hpp"

namespace sorvel::commands {
namespace {

using namespace std::chrono_literals;

app::Answer load_launch_runway(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto background = call.arg<bool>("background");
  return read_launch_runway_guarded(project_path, background, 8000ms);
}

app::Answer patch_launch_runway(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto patch = call.arg<json::Value>("patch");
  return call.app().runtime().run_blocking<std::string>([project_path, patch]() -> Result<std::string> {
    // An exception thrown while the patch is applied or the plan is written out as JSON becomes an
    // ordinary error answer here and does not leave the job.
    try {
      auto plan = persistence::apply_launch_runway_patch(project_path, patch);
      if (!plan) return std::move(plan).take_error();
      return json::write_compact(*plan);
    } catch (const std::exception& e) {
      return make_error(std::string("Could not save the launch plan: ") + e.what());
    }
  });
}

}  // namespace

void register_runway_commands(app::AppContext& app) {
  app::register_command(app, "load_launch_runway", load_launch_runway);
  app::register_command(app, "patch_launch_runway", patch_launch_runway);
}

}  // namespace sorvel::commands
