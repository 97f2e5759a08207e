// The story atlas of a World's World-building data (`storyAtlas`): the routes characters take
// between places of a map, the season of each calendar month and the weather fixed for a place
// on a day. All four records refuse unknown keys; an absent list is empty. The tables live in
// story_atlas.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/world/calendar/seasons.hpp"

namespace sorvel::model {

// The way one character takes from one place of a map to another: `choice` is "shortcut" (with
// `shortcut`, the shortcut's number) or "itinerary:" and the itinerary's name. Positional form:
// exactly six elements, the sixth null for no shortcut.
struct RouteChoice {
  std::string map;
  std::string character;
  std::string from;
  std::string to;
  std::string choice;
  std::optional<std::uint32_t> shortcut;
  bool operator==(const RouteChoice&) const = default;
};
SORVEL_JSON_RECORD(RouteChoice);

struct StoryAtlas {
  std::vector<RouteChoice> routes;
  std::vector<MonthSeason> seasons;
  std::vector<WeatherOverride> weather;
  bool operator==(const StoryAtlas&) const = default;
};
SORVEL_JSON_RECORD(StoryAtlas);


// Readers of parsed values (an object by key, an array by position) and the three writers.
Result<StoryAtlas> deserialize_story_atlas_value(const json::Value& value);
Result<RouteChoice> deserialize_route_choice_value(const json::Value& value);
// The positional form alone (the elements of a parsed array): exactly six, the sixth null for
// no shortcut.
Result<RouteChoice> read_route_choice_seq_value(const json::Array& elements);
Result<std::vector<RouteChoice>> read_route_choice_list_value(const json::Value& value);
Result<std::vector<MonthSeason>> read_month_season_list_value(const json::Value& value);
Result<Season> deserialize_season_value(const json::Value& value);
Result<Weather> deserialize_weather_value(const json::Value& value);
std::string write_story_atlas_pretty(const StoryAtlas& atlas);
std::string write_story_atlas_json(const StoryAtlas& atlas);
json::Value write_story_atlas_value(const StoryAtlas& atlas);
std::string write_route_choice_json(const RouteChoice& route);
std::string write_route_choice_pretty(const RouteChoice& route);
json::Value write_route_choice_value(const RouteChoice& route);

}  // namespace sorvel::model
