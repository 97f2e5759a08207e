// Field tables of the series records, and the selection of series members.
#include "model/series/series.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// The same text, or two paths that both resolve to one location; a path that resolves nowhere
// matches only its own text.
bool same_location(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  const auto ra = std::filesystem::canonical(std::filesystem::absolute(a, ec), ec);
  if (ec) return false;
  const auto rb = std::filesystem::canonical(std::filesystem::absolute(b, ec), ec);
  if (ec) return false;
  return ra == rb;
}

}  // namespace

SORVEL_JSON_RECORD_TABLE(SeriesBookRef, "SeriesBookRef", j::RecordOptions{},
                         j::field<&SeriesBookRef::project_path>("projectPath"),
                         j::field<&SeriesBookRef::position>("position"),
                         j::field<&SeriesBookRef::blurb>("blurb", j::optional_defaulted),
                         j::field<&SeriesBookRef::link>("link", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(Series, "Series", j::RecordOptions{}, j::field<&Series::id>("id"),
                         j::field<&Series::name>("name"), j::field<&Series::books>("books"),
                         j::field<&Series::world_path>("worldPath", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(SeriesBookUpdate, "SeriesBookUpdate", j::RecordOptions{},
                         j::field<&SeriesBookUpdate::project_path>("projectPath"),
                         j::field<&SeriesBookUpdate::expected_book>("expectedBook"),
                         j::field<&SeriesBookUpdate::book>("book"));

SORVEL_JSON_RECORD_TABLE(SeriesWorldUpdate, "SeriesWorldUpdate", j::RecordOptions{},
                         j::field<&SeriesWorldUpdate::world_file>("worldFile"),
                         j::field<&SeriesWorldUpdate::expected_world>("expectedWorld"),
                         j::field<&SeriesWorldUpdate::world>("world"));

SORVEL_JSON_RECORD_TABLE(SeriesApparatusUpdate, "SeriesApparatusUpdate", j::RecordOptions{},
                         j::field<&SeriesApparatusUpdate::project_path>("projectPath"),
                         j::field<&SeriesApparatusUpdate::expected_apparatus>("expectedApparatus"),
                         j::field<&SeriesApparatusUpdate::apparatus>("apparatus"));

namespace series_transfer {
SORVEL_JSON_RECORD_TABLE(Request, "Request", j::refuse_unknown_keys(),
                         j::field<&Request::series_id>("seriesId"),
                         j::field<&Request::source_project>("sourceProject", j::optional,
                                                            j::null_when_absent),
                         j::field<&Request::promote>("promote"));
}  // namespace series_transfer

bool series_matches_id_or_world(const Series& series, const std::optional<std::string>& series_id,
                                const std::optional<std::string>& world_file) {
  if (series_id && *series_id == series.id) return true;
  if (!series.world_path || !world_file) return false;
  const std::string own = (std::filesystem::path(*series.world_path) / "world.json").string();
  return own == *world_file || same_location(own, *world_file);
}

const Series* find_series_by_id(const std::vector<Series>& series, std::string_view series_id) {
  for (const Series& s : series) {
    if (s.id == series_id) return &s;
  }
  return nullptr;
}

std::vector<std::string> series_member_project_paths(std::vector<Series> series,
                                                     const std::optional<std::string>& series_id,
                                                     const std::optional<std::string>& world_file) {
  std::vector<std::string> out;
  for (Series& s : series) {
    if (!series_matches_id_or_world(s, series_id, world_file)) continue;
    for (SeriesBookRef& book : s.books) out.push_back(std::move(book.project_path));
  }
  return out;
}

}  // namespace sorvel::model
