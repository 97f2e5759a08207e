// Field tables of the series records.
#include "model/series/series.hpp"

#include <vector>

#include "json/field_identifiers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// A book entry with only its path and position still reads, leaving `blurb` and `link` at their
// defaults.
SORVEL_JSON_RECORD_TABLE(SeriesBookRef, "SeriesBookRef", j::RecordOptions{},
                         j::field<&SeriesBookRef::project_path>("projectPath"),
                         j::field<&SeriesBookRef::position>("position"),
                         j::field<&SeriesBookRef::blurb>("blurb", j::optional_defaulted),
                         j::field<&SeriesBookRef::link>("link", j::optional_defaulted));

// `worldPath` may be missing, which lets a series without a shared World read; `books` is not
// marked optional, so a series with no books still carries an empty list.
SORVEL_JSON_RECORD_TABLE(Series, "Series", j::RecordOptions{}, j::field<&Series::id>("id"),
                         j::field<&Series::name>("name"), j::field<&Series::books>("books"),
                         j::field<&Series::world_path>("worldPath", j::optional_defaulted));

// This and the next two update records share one shape: a location, the expected state and the new
// state, none of them marked optional.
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
// Unlike the other records here, a request refuses unknown keys. One sent without `sourceProject`
// still reads, and is written with that key as null between the other two.
SORVEL_JSON_RECORD_TABLE(Request, "Request", j::refuse_unknown_keys(),
                         j::field<&Request::series_id>("seriesId"),
                         j::field<&Request::source_project>("sourceProject", j::optional,
                                                            j::null_when_absent),
                         j::field<&Request::promote>("promote"));
// Every position of the array must be filled, so a shorter array is refused for its length,
// whatever its elements hold.
namespace {
// The call is made for its effect while the program's statics are set up; the constant only gives
// it a place at namespace scope, and nothing reads it. An array of two elements is thus refused as
// too short even if its second element is also of the wrong type.
[[maybe_unused]] const bool kRequestLength = j::judge_length_first(sorvel_json_record_info_Request);
}  // namespace
}  // namespace series_transfer

// Searches in list order, so the first of two series with the same id wins. The result points into
// `series`: it is valid only while that vector lives and is not changed in a way that moves its
// elements, so don't pass a temporary.
const Series* find_series_by_id(const std::vector<Series>& series, std::string_view series_id) {
  for (const Series& s : series) {
    if (s.id == series_id) return &s;
  }
  // Reached for an empty list as well as for an unknown id, so callers must test for null.
  return nullptr;
}

}  // namespace sorvel::model
