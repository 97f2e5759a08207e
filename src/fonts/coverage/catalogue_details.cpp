/*
 * Fills in one field of coverage rows that are otherwise finished. For a row whose suggestion is
 * marked "curated", it looks up the suggested family by exact name and stores that entry's id.
 */
#include "src/fonts/coverage/catalogue_details.hpp"

#include <algorithm>

namespace sorvel::fonts {
namespace {

bool from_catalogue(const model::SlotCoverageRow& row) {
  return row.suggestion && row.suggestion->source == "curated";
}

}  // namespace

std::optional<std::string> curated_font_details(const model::SlotCoverageRow& row,
                                                const std::vector<model::CuratedFamily>& list) {
  if (!row.suggestion) return std::nullopt;
  for (const model::CuratedFamily& family : list)
    if (family.family == row.suggestion->family) return family.id;
  return std::nullopt;
}

std::vector<model::SlotCoverageRow> font_catalogue_details(std::vector<model::SlotCoverageRow> rows,
                                                           const CuratedListReader& read_list) {
  std::vector<model::CuratedFamily> list;
  if (std::any_of(rows.begin(), rows.end(), from_catalogue))
    if (auto read = read_list()) list = std::move(*read);
  // The id is assigned on every row, so one left from earlier is cleared when the suggestion is
  // absent or imported.
  for (model::SlotCoverageRow& row : rows)
    row.suggestion_curated_id = from_catalogue(row) ? curated_font_details(row, list) : std::nullopt;
  return rows;
}

}  // namespace sorvel::fonts
