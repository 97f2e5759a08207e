#include "src/persistence/series/series_seed_choice.hpp"

#include <filesystem>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/series/series_seed_book.hpp"

namespace sorvel::persistence {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(SeedChoice, "SeedChoice", j::RecordOptions{},
                         j::field<&SeedChoice::project_path>("projectPath"),
                         j::field<&SeedChoice::title>("title"), j::field<&SeedChoice::available>("available"),
                         j::field<&SeedChoice::reason>("reason", j::optional, j::null_when_absent));

namespace {

// The member's folder in canonical form, resolved as the transfer preparation resolves the same
// listed path, so that the title and the availability speak of one folder.
std::optional<std::filesystem::path> member_folder(const std::string& listed) {
  auto canonical = canonical_path(std::filesystem::path(listed));
  if (!canonical) return std::nullopt;
  return std::move(*canonical);
}

}  // namespace

SeedChoice series_seed_choice(const std::string& series_id, const model::SeriesBookRef& member,
                              const PrepareSeriesTransfer& prepare) {
  const auto lock = storage_lock();
  SeedChoice choice;
  choice.project_path = member.project_path;
  choice.title = member.project_path;
  if (auto folder = member_folder(member.project_path)) {
    // The check's refusal only means the listed path stands in for the title.
    if (auto seed = load_series_seed_book(*folder)) choice.title = std::move(seed->title);
  }

  model::series_transfer::Request request;
  request.series_id = series_id;
  request.source_project = member.project_path;
  request.promote = false;
  auto prepared = prepare(request);
  choice.available = prepared.ok();
  if (!prepared) choice.reason = prepared.error();
  return choice;
}

Result<std::vector<SeedChoice>> list_series_seed_choices(const std::vector<model::Series>& registry,
                                                         std::string_view series_id,
                                                         const PrepareSeriesTransfer& prepare) {
  const auto lock = storage_lock();
  const model::Series* series = model::find_series_by_id(registry, series_id);
  if (series == nullptr) return make_error(kSeriesNotFound);
  std::vector<SeedChoice> choices;
  choices.reserve(series->books.size());
  for (const model::SeriesBookRef& member : series->books) {
    choices.push_back(series_seed_choice(series->id, member, prepare));
  }
  return choices;
}

std::string seed_choices_to_json(const std::vector<SeedChoice>& choices) { return j::write_compact(choices); }

}  // namespace sorvel::persistence
