// The catalogue's details of the glyph-coverage report's rows: the curated id of a suggested
// family that comes from the curated list, which the window needs to add that family to the book.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/style/feature_records.hpp"
#include "model/style/font_reports.hpp"

namespace sorvel::fonts {

// The details of the row's suggested family in the list (its curated id), when the list holds a
// family of that name; none otherwise.
std::optional<std::string> curated_font_details(const model::SlotCoverageRow& row,
                                                const std::vector<model::CuratedFamily>& list);

using CuratedListReader = std::function<Result<std::vector<model::CuratedFamily>>()>;

// Each row kept, in order, with its catalogue details: a row whose suggestion comes from the
// curated list gets them from `curated_font_details`, every other row none. The list is read once,
// and only when some row's suggestion comes from it; a list that cannot be read gives none.
std::vector<model::SlotCoverageRow> font_catalogue_details(std::vector<model::SlotCoverageRow> rows,
                                                           const CuratedListReader& read_list);

}  // namespace sorvel::fonts
