/*
 * Gives the month seasons and weather overrides plain functions for reading and writing, each a
 * thin call into the JSON layer. No state is kept between calls, and read errors are returned to
 * the caller unchanged.
 */
#include "model/world/calendar/season_records.hpp"

#include "json/record.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

Result<MonthSeason> deserialize_month_season_value(const j::Value& value) {
  return j::read_record<MonthSeason>(value);
}
Result<WeatherOverride> deserialize_weather_override_value(const j::Value& value) {
  return j::read_record<WeatherOverride>(value);
}
// The list goes straight to the general list reader and does not call
// `deserialize_weather_override_value`. A rule added to that function alone would not apply to the
// elements read here.
Result<std::vector<WeatherOverride>> read_weather_overrides_value(const j::Value& value) {
  return j::read_value<std::vector<WeatherOverride>>(value);
}

j::Value write_month_season_value(const MonthSeason& season) { return j::to_value(season); }
std::string write_month_season_compact(const MonthSeason& season) { return j::write_compact(season); }
// Forwards to the compact writer, so the two give the same text for the same season; the weather
// pair below works alike.
std::string write_month_season_json(const MonthSeason& season) { return write_month_season_compact(season); }
std::string write_month_season_pretty(const MonthSeason& season) { return j::write_pretty(season); }
j::Value write_weather_override_value(const WeatherOverride& weather) { return j::to_value(weather); }
std::string write_weather_override_compact(const WeatherOverride& weather) {
  return j::write_compact(weather);
}
std::string write_weather_override_json(const WeatherOverride& weather) {
  return write_weather_override_compact(weather);
}
std::string write_weather_override_pretty(const WeatherOverride& weather) { return j::write_pretty(weather); }

j::Value write_season_value(Season season) { return j::to_value(season); }
j::Value write_weather_value(Weather weather) { return j::to_value(weather); }

}  // namespace sorvel::model
