// Field tables of the month seasons and weather overrides.
#include "model/world/calendar/seasons.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The words stand in the order of the enumerators, which are not named here, so a new season must
// take the same position in both lists.
SORVEL_JSON_ENUM_WORDS(Season, "spring", "summer", "autumn", "winter");
SORVEL_JSON_ENUM_WORDS(Weather, "clear", "rain", "storm", "snow");

SORVEL_JSON_RECORD_TABLE(MonthSeason, "MonthSeason", j::refuse_unknown_keys(),
                         j::field<&MonthSeason::month>("month"), j::field<&MonthSeason::season>("season"));

// `place` must be present even when it is empty: leaving it out is an error, not a way to name the
// whole map.
SORVEL_JSON_RECORD_TABLE(WeatherOverride, "WeatherOverride", j::refuse_unknown_keys(),
                         j::field<&WeatherOverride::map>("map"), j::field<&WeatherOverride::place>("place"),
                         j::field<&WeatherOverride::day>("day"), j::field<&WeatherOverride::kind>("kind"));

}  // namespace sorvel::model
