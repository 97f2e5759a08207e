// The month seasons and weather overrides of the story atlas: the season of a calendar month
// named by its name, and the weather fixed at one place of a map on one day (the empty place
// standing for the whole map). Every key is required, unknown keys are refused, and nothing is
// compared with the calendar or the maps; the tables live in seasons.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

enum class Season : std::uint8_t { spring, summer, autumn, winter };
SORVEL_JSON_ENUM(Season);
enum class Weather : std::uint8_t { clear, rain, storm, snow };
SORVEL_JSON_ENUM(Weather);

struct MonthSeason {
  std::string month;
  Season season = Season::spring;
  bool operator==(const MonthSeason&) const = default;
};
SORVEL_JSON_RECORD(MonthSeason);

struct WeatherOverride {
  std::string map;
  std::string place;
  std::int64_t day = 0;
  Weather kind = Weather::clear;
  bool operator==(const WeatherOverride&) const = default;
};
SORVEL_JSON_RECORD(WeatherOverride);

}  // namespace sorvel::model
