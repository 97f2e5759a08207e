// Year search by bisection over year starts, the month walk and the English date text.
#include "src/domain/world/calendar/calendar_math.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::domain {
namespace {

// Quotient toward negative infinity, for positive divisors.
Int128 floor_div(Int128 a, Int128 b) {
  // C++ division truncates toward zero, so a negative quotient with a remainder is one too high:
  // -1 / 4 gives 0 and is lowered to -1. Years and days before the epoch depend on this.
  Int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

UInt128 gcd(UInt128 a, UInt128 b) {
  while (b != 0) {
    UInt128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Dividing before multiplying keeps the intermediate value as small as the result. The arguments
// must not both be 0, as their gcd would then be 0.
UInt128 lcm(UInt128 a, UInt128 b) { return b * (a / gcd(a, b)); }

// Counts the multiples of the period from year 0 up to, not including, the year: for year 5 and
// period 4 they are 0 and 4, so 4 / 4 + 1 = 2. For negative years the count runs backwards: year
// -4 gives -2 + 1 = -1.
Int128 period_term(Int128 year, Int128 period) { return floor_div(year - 1, period) + 1; }

bool multiple_of(Int128 year, Int128 period) { return year % period == 0; }

// Leap days go to the one month the leap rule names, so the months of a leap year add up to
// year_days plus leap_days.
std::uint64_t month_length(const CalendarMath& math, std::size_t index, bool leap) {
  std::uint64_t days = math.calendar->months[index].days;
  if (leap && math.calendar->leap && math.calendar->leap->month == index)
    days += static_cast<std::uint64_t>(math.leap_days);
  return days;
}

const char* ordinal_suffix(std::uint64_t n) {
  const std::uint64_t hundreds = n % 100;
  // The teens are tested before the last digit: 111 leaves 11 and takes "th", while 121 leaves 21
  // and takes "st".
  if (hundreds >= 11 && hundreds <= 13) return "th";
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// The suffix of the era with the latest start not after the day; of equal starts, the later one.
std::string era_suffix(const model::WorldCalendar& calendar, std::int64_t day) {
  const model::Era* chosen = nullptr;
  for (const model::Era& era : calendar.eras)
    if (era.starts_on_day <= day && (!chosen || era.starts_on_day >= chosen->starts_on_day)) chosen = &era;
  // The era is chosen by its start alone, so a covering era without a suffix hides the suffix of
  // an earlier one.
  if (!chosen || !chosen->year_suffix || chosen->year_suffix->empty()) return {};
  return " " + *chosen->year_suffix;
}

}  // namespace

std::optional<CalendarMath> prepare_calendar_math(const model::WorldCalendar& calendar) {
  if (calendar.months.empty()) return std::nullopt;
  CalendarMath math;
  math.calendar = &calendar;
  for (const model::CalendarMonth& month : calendar.months) math.year_days += month.days;
  // calendar_date divides by this sum, so a calendar whose months have no days is refused here.
  if (math.year_days == 0) return std::nullopt;
  if (calendar.leap && calendar.leap->every != 0) {
    const model::LeapRule& rule = *calendar.leap;
    if (rule.month >= calendar.months.size()) return std::nullopt;
    math.every = rule.every;
    math.leap_days = rule.days;
    if (rule.except_every && *rule.except_every != 0) {
      // An exception counts just where it meets a leap year, hence the common multiple: every 4
      // except every 6 gives a period of 12.
      math.except_period = static_cast<Int128>(lcm(rule.every, *rule.except_every));
      if (rule.unless_every && *rule.unless_every != 0)
        math.unless_period =
            static_cast<Int128>(lcm(static_cast<UInt128>(math.except_period), *rule.unless_every));
    }
  }
  // This comes last because the count reads the periods set above.
  math.epoch_leaps = leap_years_before(math, calendar.epoch_year);
  return math;
}

// Adds the regular leap years, takes away the excepted ones and adds back those restored. With
// periods 4, 100 and 400, year 2001 gives 501 - 21 + 6 = 486 and year 2000 gives 485, so 2000 is a
// leap year.
Int128 leap_years_before(const CalendarMath& math, Int128 year) {
  Int128 count = 0;
  if (math.every != 0) count += period_term(year, math.every);
  if (math.except_period != 0) count -= period_term(year, math.except_period);
  if (math.unless_period != 0) count += period_term(year, math.unless_period);
  return count;
}

// Must agree with leap_years_before, since one sets the month lengths and the other the year
// starts. With periods 4, 100 and 400, 1900 is excepted and 2000 is restored.
bool is_leap_year(const CalendarMath& math, Int128 year) {
  if (math.every <= 0 || !multiple_of(year, math.every)) return false;
  const bool excepted = math.except_period != 0 && multiple_of(year, math.except_period) &&
                        !(math.unless_period >= 1 && multiple_of(year, math.unless_period));
  return !excepted;
}

// Subtracting epoch_leaps makes the epoch year start on day 0. With 365 days, one leap day every 4
// years and epoch year 1, year 5 starts on day 4 * 365 + (2 - 1) = 1461.
Int128 year_start(const CalendarMath& math, Int128 year) {
  return (year - math.calendar->epoch_year) * static_cast<Int128>(math.year_days) +
         (leap_years_before(math, year) - math.epoch_leaps) * math.leap_days;
}

CalendarDate calendar_date(const CalendarMath& math, std::int64_t day) {
  const Int128 d = day;
  const Int128 q = floor_div(d, static_cast<Int128>(math.year_days));
  const Int128 epoch = math.calendar->epoch_year;
  // The quotient ignores leap days, which lengthen years, so it can overshoot the distance from
  // the epoch but not fall short. Day 800 with 365-day years gives q = 2 and bounds from one year
  // before the epoch to three after.
  Int128 low = epoch + std::min<Int128>(q, 0) - 1;
  Int128 high = epoch + std::max<Int128>(q, 0) + 1;
  // Throughout the search low starts on or before the day and high starts after it; once they are
  // adjacent, low is the year.
  while (high - low > 1) {
    const Int128 mid = low + (high - low) / 2;
    if (d < year_start(math, mid))
      high = mid;
    else
      low = mid;
  }
  CalendarDate date;
  date.year = low;
  const bool leap = is_leap_year(math, low);
  UInt128 rest = static_cast<UInt128>(d - year_start(math, low));
  const std::size_t count = math.calendar->months.size();
  for (std::size_t index = 0; index < count; ++index) {
    const std::uint64_t length = month_length(math, index, leap);
    // A month of 0 days is passed over here, since the unsigned rest is not below 0.
    if (rest < length) {
      date.month = index;
      date.day = static_cast<std::uint64_t>(rest) + 1;
      return date;
    }
    rest -= length;
  }
  // The month lengths add up to the year's length, so the walk ends inside the year. Should it
  // ever run past the last month (a calendar changed after it was prepared), answer the last
  // day of the last month that has days rather than end the process.
  if (count == 0) return date;
  std::size_t last = count - 1;
  while (last > 0 && month_length(math, last, leap) == 0) --last;
  date.month = last;
  date.day = std::max<std::uint64_t>(month_length(math, last, leap), 1);
  return date;
}

std::optional<std::string> week_day_name(const model::WorldCalendar& calendar, std::int64_t day) {
  if (calendar.day_names.empty()) return std::nullopt;
  const Int128 count = static_cast<Int128>(calendar.day_names.size());
  // The sum is made in 128 bits so that a large day and offset cannot overflow. The remainder
  // keeps the sign of the sum: with 7 names, -1 stays -1 and becomes index 6.
  Int128 index = (static_cast<Int128>(day) + static_cast<Int128>(calendar.week_offset)) % count;
  if (index < 0) index += count;
  return calendar.day_names[static_cast<std::size_t>(index)];
}

double moon_phase(const model::Moon& moon, std::int64_t day) {
  // The cycle length must not be 0. Taking the floor keeps earlier days in range: one day before
  // the offset of a 4-day cycle is -0.25 cycles, which gives phase 0.75.
  const double cycles = (static_cast<double>(day) - moon.offset_days) / moon.cycle_days;
  const double phase = cycles - std::floor(cycles);
  // A tiny negative fraction rounds up to exactly 1; that is the start of the next cycle.
  return phase >= 1.0 ? 0.0 : phase;
}

std::string int128_text(Int128 value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  // The negation is done unsigned because the lowest 128-bit value has no positive counterpart.
  UInt128 magnitude = negative ? UInt128(0) - static_cast<UInt128>(value) : static_cast<UInt128>(value);
  std::string digits;
  while (magnitude != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string format_calendar_date(const CalendarMath& math, std::int64_t day) {
  const CalendarDate date = calendar_date(math, day);
  const auto& months = math.calendar->months;
  const std::string month = date.month < months.size() ? months[date.month].name : std::string();
  return "the " + std::to_string(date.day) + ordinal_suffix(date.day) + " of " + month + ", " +
         int128_text(date.year) + era_suffix(*math.calendar, day);
}

}  // namespace sorvel::domain
