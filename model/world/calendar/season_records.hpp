// Named entry points of the month seasons and weather overrides: read from a parsed value, and
// written into a value, compact text or indented text, each through the records' own tables.
#pragma once

#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/calendar/seasons.hpp"

namespace sorvel::model {

Result<MonthSeason> deserialize_month_season_value(const json::Value& value);
Result<WeatherOverride> deserialize_weather_override_value(const json::Value& value);
// The `weather` list of a story atlas; the first element that fails fails the list.
Result<std::vector<WeatherOverride>> read_weather_overrides_value(const json::Value& value);

json::Value write_month_season_value(const MonthSeason& season);
std::string write_month_season_compact(const MonthSeason& season);
// The story atlas's name for the compact writer.
std::string write_month_season_json(const MonthSeason& season);
std::string write_month_season_pretty(const MonthSeason& season);
json::Value write_weather_override_value(const WeatherOverride& weather);
std::string write_weather_override_compact(const WeatherOverride& weather);
// The story atlas's name for the compact writer.
std::string write_weather_override_json(const WeatherOverride& weather);
std::string write_weather_override_pretty(const WeatherOverride& weather);

// The enumerations as JSON strings holding their words.
json::Value write_season_value(Season season);
json::Value write_weather_value(Weather weather);

}  // namespace sorvel::model
