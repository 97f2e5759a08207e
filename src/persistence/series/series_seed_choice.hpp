// The books of a series offered as the seed of the series' shared World, each with whether a
// series transfer from its World can be prepared and, when not, why.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

// Written to the front end with its keys in this order; `reason` is always written (null when
// the choice is available).
struct SeedChoice {
  std::string project_path;  // as listed in the series registry
  std::string title;         // the book's title, or the listed path when the book cannot be opened
  bool available = false;
  std::optional<std::string> reason;
  bool operator==(const SeedChoice&) const = default;
};
SORVEL_JSON_RECORD(SeedChoice);

// A trial series transfer: nothing when a review could be prepared (the review is dropped), the
// refusal otherwise. The World store supplies the real preparation.
using PrepareSeriesTransfer = std::function<Result<void>(const model::series_transfer::Request&)>;

inline constexpr const char* kSeriesNotFound = "That series could not be found. It may have been deleted.";

// One member book: the title comes from the seed-book check of the member's canonical folder
// (the listed path when that fails); availability from a trial transfer whose source is the
// listed path and which does not promote.
SeedChoice series_seed_choice(const std::string& series_id, const model::SeriesBookRef& member,
                              const PrepareSeriesTransfer& prepare);

// The choice of every member of the series with that id (exact text), in registry order; the
// registry as read by the caller, who has finished any pending series transfer first.
Result<std::vector<SeedChoice>> list_series_seed_choices(const std::vector<model::Series>& registry,
                                                         std::string_view series_id,
                                                         const PrepareSeriesTransfer& prepare);

// The answer of the listing: a compact JSON array.
std::string seed_choices_to_json(const std::vector<SeedChoice>& choices);

}  // namespace sorvel::persistence
