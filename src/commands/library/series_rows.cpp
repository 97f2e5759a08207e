#include "src/commands/library/series_rows.hpp"

#include <algorithm>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::commands {

namespace {

// The series' member references in position order (equal positions keep registry order).
Result<std::vector<model::SeriesBookRef>> series_members(const std::string& series_id) {
  auto registry = persistence::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  auto list = persistence::load_series_list(*registry);
  if (!list) return std::move(list).take_error();
  const model::Series* series = model::find_series_by_id(*list, series_id);
  if (series == nullptr) return make_error("That series could not be found. It may have been deleted.");
  std::vector<model::SeriesBookRef> refs = series->books;
  std::stable_sort(refs.begin(), refs.end(),
                   [](const model::SeriesBookRef& a, const model::SeriesBookRef& b) { return a.position < b.position; });
  return refs;
}

app::Answer series_summary(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto refs = series_members(series_id);
    if (!refs) return std::move(refs).take_error();
    return json::write_compact(persistence::series_book_summaries(*refs));
  });
}

app::Answer series_match_values(app::Call& call) {
  auto series_id = call.arg<std::string>("seriesId");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto refs = series_members(series_id);
    if (!refs) return std::move(refs).take_error();
    return json::write_compact(persistence::series_book_values(*refs));
  });
}

}  // namespace

void register_series_row_commands(app::AppContext& app) {
  app::register_command(app, "series_summary", series_summary);
  app::register_command(app, "series_match_values", series_match_values);
}

}  // namespace sorvel::commands
