#include "src/commands/world/world_store_commands.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/commands/world/world_lookup.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/library/library_index_operations.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world_store/world_file_store.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// Saves the World, then drops the library index entries derived from it (still under the storage
// lock, after the World save lock is released). The index is best effort: the World is saved.
Result<void> save_world_and_invalidate_index(const fs::path& data_folder, const fs::path& registry,
                                             const fs::path& world_file, const model::World& world) {
  auto guard = p::storage_lock();
  if (auto saved = p::world_lock_guard(world_file, world); !saved) return saved;
  p::invalidate_index_for_world(data_folder, registry, world_file, world.id);
  return {};
}

app::Answer world_save(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  auto world = call.arg<model::World>("world");
  auto data_folder = platform::application_local_data_folder();
  auto registry = p::series_registry_path();
  Result<void> saved = data_folder && registry
                           ? save_world_and_invalidate_index(*data_folder, *registry, world_file, world)
                           : p::world_lock_guard(world_file, world);
  if (!saved) return std::move(saved).take_error();
  return app::null_answer();
}

app::Answer world_create_for_book(app::Call& call) {
  const fs::path project = path_arg(call, "projectPath");
  auto name = call.arg<std::string>("name");
  auto world = p::create_world_for_book(project, name, p::current_timestamp());
  if (!world) return std::move(world).take_error();
  return world_answer(*world);
}

app::Answer lookup_answer(Result<WorldLookup> lookup) {
  if (!lookup) return std::move(lookup).take_error();
  return world_for_book_result_to_json(*lookup);
}

app::Answer world_for_book(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return lookup_answer(world_for_book_lookup(project, *registry));
}

app::Answer world_for_book_local(app::Call& call) {
  auto project = path_arg(call, "projectPath");
  auto& state = call.state<app::CollabState>("state");
  return lookup_answer(
      run_session_guarded<WorldLookup>(state, [&] { return world_for_book_local_lookup(project); }));
}

app::Answer world_for_series(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return lookup_answer(world_for_series_lookup(series_id, *registry));
}

app::Answer world_repair_path(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  auto world_dir = path_arg(call, "worldDir");
  if (auto repaired = repair_series_world_path(series_id, world_dir); !repaired)
    return std::move(repaired).take_error();
  return app::null_answer();
}

}  // namespace

void register_world_store_commands(app::AppContext& app) {
  app::register_command(app, "world_save", world_save);
  app::register_command(app, "world_create_for_book", world_create_for_book);
  app::register_command(app, "world_for_book", world_for_book);
  app::register_command(app, "world_for_book_local", world_for_book_local);
  app::register_command(app, "world_for_series", world_for_series);
  app::register_command(app, "world_repair_path", world_repair_path);
}

}  // namespace sorvel::commands
