// What a World's calendar says of a day beyond its date, in the words the World's timeline shows
// beside each event: its week day and the moons shown with events ("a Tirsday · Sel full").
#pragma once

#include <cstdint>
#include <string>

#include "model/world/calendar/calendar.hpp"

namespace sorvel::domain {

// "new", "waxing crescent", … "waning crescent": the eight phases, each centred on its point of
// the cycle (a phase from 0 up to 1).
const char* moon_phase_words(double phase);

// "a Wodensday · Sel first quarter"; "" when the calendar names no week days and shows no moon.
std::string calendar_day_details(const model::WorldCalendar& calendar, std::int64_t day);

}  // namespace sorvel::domain
