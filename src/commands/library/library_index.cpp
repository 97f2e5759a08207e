// The index lives in the application's data folder, beside app_settings.json
// ($XDG_CONFIG_HOME/sorvel); the World save invalidates it there too.
#include "src/commands/library/library_index.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/persistence/library/library_index_file.hpp"
#include "src/persistence/library/library_index_operations.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// The one place where the commands below learn the folder, so they cannot come to work on
// different indexes.
Result<fs::path> index_folder(app::Call& call) { return p::library_index_folder(call.app().paths); }

// Needs the series registry path as well as the folder, and fails if either cannot be resolved.
// The answer is the index already written as JSON.
app::Answer library_index_load(app::Call& call) {
  auto folder = index_folder(call);
  if (!folder) return std::move(folder).take_error();
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  auto index = p::load_library_index(*folder, *registry);
  if (!index) return std::move(index).take_error();
  return p::library_index_to_json_bytes(*index);
}

// Replies with the count from the store as decimal digits, which is a valid JSON number: a count
// of 42 is sent as 42 without quotes.
app::Answer library_index_put(app::Call& call) {
  auto project_id = call.arg<std::string>("projectId");
  auto entries = call.arg<std::vector<model::IndexEntry>>("entries");
  auto folder = index_folder(call);
  if (!folder) return std::move(folder).take_error();
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  auto count = p::put_library_entries(*folder, *registry, project_id, entries);
  if (!count) return std::move(count).take_error();
  return std::to_string(*count);
}

// Takes no registry path, unlike loading and putting, so an entry can be forgotten even when the
// registry cannot be located.
app::Answer library_index_forget(app::Call& call) {
  auto project_id = call.arg<std::string>("projectId");
  auto folder = index_folder(call);
  if (!folder) return std::move(folder).take_error();
  auto count = p::forget_library_project(*folder, project_id);
  if (!count) return std::move(count).take_error();
  return std::to_string(*count);
}

// Has no count to report, so success is a JSON null.
app::Answer library_index_clear(app::Call& call) {
  auto folder = index_folder(call);
  if (!folder) return std::move(folder).take_error();
  if (auto r = p::clear_library_index(*folder); !r) return std::move(r).take_error();
  return app::null_answer();
}

}  // namespace

// The names are what the window calls; the handlers themselves are local to this file.
void register_library_index_commands(app::AppContext& app) {
  app::register_command(app, "library_index_load", library_index_load);
  app::register_command(app, "library_index_put", library_index_put);
  app::register_command(app, "library_index_forget", library_index_forget);
  app::register_command(app, "library_index_clear", library_index_clear);
}

}  // namespace sorvel::commands
