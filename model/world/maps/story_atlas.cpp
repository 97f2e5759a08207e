// Field tables of the story atlas and its limits.
#include "model/world/maps/story_atlas.hpp"

#include <string_view>

#include "model/story/utf.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(RouteChoice, "RouteChoice", j::refuse_unknown_keys(),
                         j::field<&RouteChoice::map>("map"), j::field<&RouteChoice::character>("character"),
                         j::field<&RouteChoice::from>("from"), j::field<&RouteChoice::to>("to"),
                         j::field<&RouteChoice::choice>("choice"),
                         j::field<&RouteChoice::shortcut>("shortcut"));

SORVEL_JSON_RECORD_TABLE(StoryAtlas, "StoryAtlas", j::refuse_unknown_keys(),
                         j::field<&StoryAtlas::routes>("routes", j::defaulted, j::omit_empty),
                         j::field<&StoryAtlas::seasons>("seasons", j::defaulted, j::omit_empty),
                         j::field<&StoryAtlas::weather>("weather", j::defaulted, j::omit_empty));

namespace {

constexpr std::size_t kMaxRoutes = 10'000;
constexpr std::size_t kMaxWeather = 10'000;
constexpr std::size_t kMaxSeasons = 512;
constexpr std::size_t kMaxText = 200;
constexpr std::uint32_t kMaxShortcut = 1'000'000;
constexpr std::int64_t kMaxDay = 9'007'199'254'740'991;  // 2^53 - 1
constexpr std::string_view kItinerary = "itinerary:";

bool named(std::string_view text) { return text.size() <= kMaxText && !utf::is_blank(text); }

bool route_fits(const RouteChoice& r) {
  if (!named(r.map) || !named(r.character) || !named(r.from) || !named(r.to)) return false;
  if (r.choice == "shortcut") return r.shortcut && *r.shortcut <= kMaxShortcut;
  if (r.choice.compare(0, kItinerary.size(), kItinerary) != 0) return false;
  return named(std::string_view(r.choice).substr(kItinerary.size())) && !r.shortcut;
}

bool weather_fits(const WeatherOverride& w) {
  return named(w.map) && (w.place.empty() || named(w.place)) && w.day >= -kMaxDay && w.day <= kMaxDay;
}

}  // namespace

bool check_story_atlas(const StoryAtlas& atlas) {
  if (atlas.routes.size() > kMaxRoutes || atlas.weather.size() > kMaxWeather ||
      atlas.seasons.size() > kMaxSeasons)
    return false;
  for (const RouteChoice& r : atlas.routes)
    if (!route_fits(r)) return false;
  for (const WeatherOverride& w : atlas.weather)
    if (!weather_fits(w)) return false;
  for (const MonthSeason& s : atlas.seasons)
    if (!named(s.month)) return false;
  return true;
}

Result<StoryAtlas> deserialize_story_atlas_value(const j::Value& value) {
  return j::read_value<StoryAtlas>(value);
}
Result<RouteChoice> deserialize_route_choice_value(const j::Value& value) {
  return j::read_value<RouteChoice>(value);
}
Result<RouteChoice> read_route_choice_seq_value(const j::Array& elements) {
  return j::read_value<RouteChoice>(j::Value(elements));
}
Result<std::vector<RouteChoice>> read_route_choice_list_value(const j::Value& value) {
  return j::read_value<std::vector<RouteChoice>>(value);
}
Result<std::vector<MonthSeason>> read_month_season_list_value(const j::Value& value) {
  return j::read_value<std::vector<MonthSeason>>(value);
}
Result<Season> deserialize_season_value(const j::Value& value) { return j::read_value<Season>(value); }
Result<Weather> deserialize_weather_value(const j::Value& value) { return j::read_value<Weather>(value); }
std::string write_story_atlas_pretty(const StoryAtlas& atlas) { return j::write_pretty(atlas); }
std::string write_story_atlas_json(const StoryAtlas& atlas) { return j::write_compact(atlas); }
j::Value write_story_atlas_value(const StoryAtlas& atlas) { return j::to_value(atlas); }
std::string write_route_choice_json(const RouteChoice& route) { return j::write_compact(route); }
std::string write_route_choice_pretty(const RouteChoice& route) { return j::write_pretty(route); }
j::Value write_route_choice_value(const RouteChoice& route) { return j::to_value(route); }

}  // namespace sorvel::model
