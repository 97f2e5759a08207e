// The date arithmetic of a World's own calendar: day numbers (day 0 is the first day of the
// calendar's epoch year) turned into years, months and an English date text. Exact signed
// 128-bit arithmetic throughout, so every 64-bit day number yields a date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/world/calendar/calendar.hpp"

namespace sorvel::domain {

using Int128 = __int128;
using UInt128 = unsigned __int128;

// A calendar prepared for date arithmetic. It refers to its calendar, which must stay unchanged
// while this is used.
struct CalendarMath {
  UInt128 year_days = 0;     // the months' lengths added up; never 0
  Int128 every = 0;          // 0: no leap years
  Int128 except_period = 0;  // lcm(every, exceptEvery), or 0
  Int128 unless_period = 0;  // lcm(except_period, unlessEvery), or 0
  Int128 leap_days = 0;      // 0 when there are no leap years
  Int128 epoch_leaps = 0;    // leap_years_before(epochYear)
  const model::WorldCalendar* calendar = nullptr;
};

// None when the calendar cannot place dates: no months, months that add up to 0 days, or a leap
// rule that lengthens a month beyond the last one.
std::optional<CalendarMath> prepare_calendar_math(const model::WorldCalendar& calendar);

// Its differences count leap years: L(y + 1) - L(y) is 1 when y is a leap year, else 0.
Int128 leap_years_before(const CalendarMath& math, Int128 year);
Int128 year_start(const CalendarMath& math, Int128 year);
bool is_leap_year(const CalendarMath& math, Int128 year);

// A date of the calendar's own kind.
struct CalendarDate {
  Int128 year = 0;
  std::size_t month = 0;  // index into the calendar's months
  std::uint64_t day = 1;  // day of the month, from 1
};
CalendarDate calendar_date(const CalendarMath& math, std::int64_t day);

// "the 1st of March, 2024", followed by " " and the covering era's year suffix when it has one.
std::string format_calendar_date(const CalendarMath& math, std::int64_t day);

// The week day name of a day: index (day + weekOffset) mod the number of names, taken in 0 to n-1
// also before day 0; none without day names.
std::optional<std::string> week_day_name(const model::WorldCalendar& calendar, std::int64_t day);

// The part of a cycle passed since the moon's offset day, from 0 (inclusive) to 1 (exclusive),
// also for days before it.
double moon_phase(const model::Moon& moon, std::int64_t day);

// Signed 128-bit numbers in decimal.
std::string int128_text(Int128 value);

}  // namespace sorvel::domain
