// Calendars shared by the date arithmetic tests.
#pragma once

#include "model/world/calendar/calendar.hpp"

namespace sorvel::domain::testing {

// The Gregorian months and its leap rule (every 4, except every 100, unless every 400).
inline model::WorldCalendar gregorian(std::int64_t epoch_year) {
  model::WorldCalendar c;
  c.name = "Gregorian";
  const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
  const std::uint32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int i = 0; i < 12; ++i) c.months.push_back({names[i], days[i]});
  c.leap = model::LeapRule{4, 100, 400, 1, 1};
  c.epoch_year = epoch_year;
  return c;
}

}  // namespace sorvel::domain::testing
