// Field tables of the series overview rows.
#include "model/series/member_rows.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(MatchTrim, "MatchTrim", j::RecordOptions{},
                         j::field<&MatchTrim::width_in>("widthIn"),
                         j::field<&MatchTrim::height_in>("heightIn"),
                         j::field<&MatchTrim::name>("name", j::optional, j::omit_absent));

SORVEL_JSON_RECORD_TABLE(MatchMargins, "MatchMargins", j::RecordOptions{},
                         j::field<&MatchMargins::top_in>("topIn"),
                         j::field<&MatchMargins::bottom_in>("bottomIn"),
                         j::field<&MatchMargins::inside_in>("insideIn"),
                         j::field<&MatchMargins::outside_in>("outsideIn"));

SORVEL_JSON_RECORD_TABLE(MatchBleed, "MatchBleed", j::RecordOptions{},
                         j::field<&MatchBleed::enabled>("enabled"), j::field<&MatchBleed::size_mm>("sizeMm"));

SORVEL_JSON_RECORD_TABLE(MatchValues, "MatchValues", j::RecordOptions{},
                         j::field<&MatchValues::author>("author"),
                         j::field<&MatchValues::publisher>("publisher", j::optional, j::omit_absent),
                         j::field<&MatchValues::language>("language"),
                         j::field<&MatchValues::keywords>("keywords"), j::field<&MatchValues::trim>("trim"),
                         j::field<&MatchValues::binding>("binding", j::optional, j::omit_absent),
                         j::field<&MatchValues::margins>("margins"),
                         j::field<&MatchValues::bleed>("bleed", j::optional, j::omit_absent));

SORVEL_JSON_RECORD_TABLE(SeriesSummaryRow, "SeriesSummaryRow", j::RecordOptions{},
                         j::field<&SeriesSummaryRow::project_path>("projectPath"),
                         j::field<&SeriesSummaryRow::position>("position"),
                         j::field<&SeriesSummaryRow::title>("title", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::author_name>("authorName", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::word_count>("wordCount", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::updated_at>("updatedAt", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::last_export_at>("lastExportAt", j::optional,
                                                                     j::omit_absent),
                         j::field<&SeriesSummaryRow::error>("error", j::optional, j::omit_absent));

SORVEL_JSON_RECORD_TABLE(SeriesMatchRow, "SeriesMatchRow", j::RecordOptions{},
                         j::field<&SeriesMatchRow::project_path>("projectPath"),
                         j::field<&SeriesMatchRow::position>("position"),
                         j::field<&SeriesMatchRow::title>("title", j::optional, j::omit_absent),
                         j::field<&SeriesMatchRow::values>("values", j::optional, j::omit_absent),
                         j::field<&SeriesMatchRow::error>("error", j::optional, j::omit_absent));

}  // namespace sorvel::model
