/*
 * Answers two commands by handing a persistence walk over a series to one shared template, which
 * finds the registry, runs the walk and writes its rows as compact JSON. The two handlers differ
 * only in the walk they pass; a failed registry lookup or a failed walk becomes the command's
 * error.
 */
#include "src/commands/library/series_rows.hpp"

#include "json/record.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_member_walks.hpp"

namespace sorvel::commands {

namespace {

namespace fs = std::filesystem;

// The walk's rows as JSON, run on the storage pool once the registry is found.
template <class Walk>
app::Answer rows_of(app::Call& call, Walk walk) {
  auto series_id = call.arg<std::string>("seriesId");
  // The id and the walk are captured by value, so the job needs nothing from this frame while it
  // runs on the storage pool.
  return storage_job(call, [series_id, walk]() -> Result<std::string> {
    auto registry = persistence::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    auto rows = walk(*registry, series_id);
    if (!rows) return std::move(rows).take_error();
    return json::write_compact(*rows);
  });
}

app::Answer series_summary(app::Call& call) {
  return rows_of(call, [](const fs::path& registry, const std::string& id) {
    return persistence::summarize_series_walk(registry, id);
  });
}

app::Answer series_match_values(app::Call& call) {
  return rows_of(call, [](const fs::path& registry, const std::string& id) {
    return persistence::collect_series_match_walk(registry, id);
  });
}

}  // namespace

void register_series_row_commands(app::AppContext& app) {
  app::register_command(app, "series_summary", series_summary);
  app::register_command(app, "series_match_values", series_match_values);
}

}  // namespace sorvel::commands
