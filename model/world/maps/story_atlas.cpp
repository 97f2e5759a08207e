// Field tables of the story atlas, its readers and its writers.
#include "model/world/maps/story_atlas.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The order of the fields is the order of the positional form, so moving one here would change
// what each element of an array-form route means; `shortcut` keeps the sixth place.
SORVEL_JSON_RECORD_TABLE(RouteChoice, "RouteChoice", j::refuse_unknown_keys(),
                         j::field<&RouteChoice::map>("map"), j::field<&RouteChoice::character>("character"),
                         j::field<&RouteChoice::from>("from"), j::field<&RouteChoice::to>("to"),
                         j::field<&RouteChoice::choice>("choice"),
                         j::field<&RouteChoice::shortcut>("shortcut"));

// A list left out on reading is empty, and an empty list is left out on writing, so an atlas with
// only seasons writes the single key `seasons` and reads back equal.
SORVEL_JSON_RECORD_TABLE(StoryAtlas, "StoryAtlas", j::refuse_unknown_keys(),
                         j::field<&StoryAtlas::routes>("routes", j::defaulted, j::omit_empty),
                         j::field<&StoryAtlas::seasons>("seasons", j::defaulted, j::omit_empty),
                         j::field<&StoryAtlas::weather>("weather", j::defaulted, j::omit_empty));

Result<StoryAtlas> deserialize_story_atlas_value(const j::Value& value) {
  return j::read_value<StoryAtlas>(value);
}
Result<RouteChoice> deserialize_route_choice_value(const j::Value& value) {
  return j::read_value<RouteChoice>(value);
}
// The elements are wrapped as an array value so that the common reader applies the positional
// rule: five elements are refused, not taken as a route without a shortcut.
Result<RouteChoice> read_route_choice_seq_value(const j::Array& elements) {
  return j::read_value<RouteChoice>(j::Value(elements));
}
// The answer is the whole list or an error, so a caller does not get the routes that came before a
// bad one.
Result<std::vector<RouteChoice>> read_route_choice_list_value(const j::Value& value) {
  return j::read_value<std::vector<RouteChoice>>(value);
}
Result<std::vector<MonthSeason>> read_month_season_list_value(const j::Value& value) {
  return j::read_value<std::vector<MonthSeason>>(value);
}
Result<Season> deserialize_season_value(const j::Value& value) { return j::read_value<Season>(value); }
Result<Weather> deserialize_weather_value(const j::Value& value) { return j::read_value<Weather>(value); }
// This writer and the two below go through the same table, so the three forms leave out the same
// empty lists.
std::string write_story_atlas_pretty(const StoryAtlas& atlas) { return j::write_pretty(atlas); }
std::string write_story_atlas_json(const StoryAtlas& atlas) { return j::write_compact(atlas); }
j::Value write_story_atlas_value(const StoryAtlas& atlas) { return j::to_value(atlas); }
std::string write_route_choice_json(const RouteChoice& route) { return j::write_compact(route); }
std::string write_route_choice_pretty(const RouteChoice& route) { return j::write_pretty(route); }
j::Value write_route_choice_value(const RouteChoice& route) { return j::to_value(route); }

}  // namespace sorvel::model
