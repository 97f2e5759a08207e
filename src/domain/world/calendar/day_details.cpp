/*
 * Describes a day by its week day name and the phases of the moons shown, both computed by the
 * calendar math and joined into one line.
 */
#include "src/domain/world/calendar/day_details.hpp"

#include <cmath>

#include "src/domain/world/calendar/calendar_math.hpp"

namespace sorvel::domain {

const char* moon_phase_words(double phase) {
  static constexpr const char* kWords[] = {"new",  "waxing crescent", "first quarter", "waxing gibbous",
                                           "full", "waning gibbous",  "last quarter",  "waning crescent"};
  // The added half centres each word on its point, and the remainder wraps the end of the cycle:
  // 0.95 gives 8.1, then 8, then 0, "new".
  return kWords[static_cast<int>(std::floor(phase * 8 + 0.5)) % 8];
}

std::string calendar_day_details(const model::WorldCalendar& calendar, std::int64_t day) {
  std::string moons;
  for (const auto& moon : calendar.moons) {
    // Written as a negation so that a NaN cycle is skipped along with zero and negative ones,
    // before moon_phase divides by it.
    if (!moon.include_in_chronology || !(moon.cycle_days > 0)) continue;
    if (!moons.empty()) moons += ", ";
    moons += moon.name + " " + moon_phase_words(moon_phase(moon, day));
  }
  std::string out;
  if (auto name = week_day_name(calendar, day)) out = "a " + *name;
  if (!moons.empty()) out += (out.empty() ? "" : " \xC2\xB7 ") + moons;
  return out;
}

}  // namespace sorvel::domain
