/*
 * Accepts or refuses a whole story atlas by comparing the list lengths first and then walking the
 * records, stopping at the first one that does not fit. Nothing is changed or repaired, and a
 * false answer does not tell which record failed. The texts share one test of length and
 * blankness.
 */
#include "src/domain/world_building/story_atlas_check.hpp"

#include <cstdint>
#include <string_view>

#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace {

using model::MonthSeason;
using model::RouteChoice;
using model::WeatherOverride;

constexpr std::size_t kMaxRoutes = 10'000;
constexpr std::size_t kMaxWeather = 10'000;
constexpr std::size_t kMaxSeasons = 512;
constexpr std::size_t kMaxText = 200;
constexpr std::uint32_t kMaxShortcut = 1'000'000;
constexpr std::int64_t kMaxDay = 9'007'199'254'740'991;  // 2^53 - 1
constexpr std::string_view kItinerary = "itinerary:";

// At most 200 bytes, counted before trimming, and not blank.
bool named(std::string_view text) { return text.size() <= kMaxText && !model::utf::is_blank(text); }

bool route_fits(const RouteChoice& r) {
  if (!named(r.map) || !named(r.character) || !named(r.from) || !named(r.to)) return false;
  if (r.choice == "shortcut") return r.shortcut && *r.shortcut <= kMaxShortcut;
  if (r.choice.compare(0, kItinerary.size(), kItinerary) != 0) return false;
  // The itinerary text is measured without its 10-byte prefix, so the whole choice may reach 210
  // bytes. The compare above has proved the prefix present, so substr cannot start past the end.
  return named(std::string_view(r.choice).substr(kItinerary.size())) && !r.shortcut;
}

bool weather_fits(const WeatherOverride& w) {
  return named(w.map) && (w.place.empty() || named(w.place)) && w.day >= -kMaxDay && w.day <= kMaxDay;
}

}  // namespace

bool check_story_atlas(const model::StoryAtlas& atlas) {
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

}  // namespace sorvel::domain
