/*
 * Turns date texts into signed day numbers and back with whole-number arithmetic, without a clock
 * or time zone. Both directions count years from March, which puts the leap day last, and group
 * them in eras of 400 years or 146,097 days. The week-day rules work on the same day numbers.
 * Reading and writing back can change a text: "2023-02-30" returns as "2023-03-02".
 */
#include "src/persistence/writing_stats/calendar_dates.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace sorvel::persistence {
namespace {

// A decimal whole number with an optional plus sign that fits in signed 64 bits.
std::optional<std::int64_t> read_part(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tested before the multiplication, because signed overflow is undefined and could not be
    // detected afterwards.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Floor division, for eras before year 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // Plain division rounds toward zero, so -1 / 400 gives 0; here it gives -1, which keeps the
  // remainder within the era from 0 up.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::optional<std::int64_t> parse_calendar_date(std::string_view text) {
  std::int64_t parts[3];
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t hyphen = text.find('-', start);
    const std::string_view part =
        text.substr(start, hyphen == std::string_view::npos ? text.npos : hyphen - start);
    // Stops a fourth part before it is written past the end of `parts`.
    if (count == 3) return std::nullopt;
    auto value = read_part(part);
    // An empty part fails, so "2024-05-" is refused, and so is a leading hyphen: no negative year
    // can be entered.
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (hyphen == std::string_view::npos) break;
    start = hyphen + 1;
  }
  if (count != 3) return std::nullopt;
  const std::int64_t month = parts[1];
  const std::int64_t day = parts[2];
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Days from civil, March-based; a year so large that its day count overflows is no date.
  std::int64_t year = parts[0];
  const std::int64_t year_bound = std::numeric_limits<std::int64_t>::max() / 366 - 1;
  if (year > year_bound || year < -year_bound) return std::nullopt;
  // January and February belong to the March-based year before, so a date in year 0 can reach year
  // -1.
  if (month <= 2) year -= 1;
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t shifted_month = month > 2 ? month - 3 : month + 9;
  // The fraction gives the days before each month counted from March: 0 for March, 31 for April,
  // 61 for May.
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // The last number moves day 0 to 1970-01-01: that date has era 4 and day of era 135,080, and 4 *
  // 146,097 + 135,080 is 719,468.
  return era * 146097 + day_of_era - 719468;
}

std::string format_calendar_date(std::int64_t day) {
  const std::int64_t z = day + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t day_of_era = z - era * 146097;
  // The corrections take out leap days, so that the last day of a leap year stays in its year: day
  // 146,096 of an era gives 145,999 / 365, year 399 and not 400.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::int64_t d = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const std::int64_t m = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const std::int64_t y = year_of_era + era * 400 + (m <= 2 ? 1 : 0);
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d));
  return buffer;
}

int iso_week_day(std::int64_t day) {
  // Day 0 was a Thursday: (0 + 3) % 7 + 1 is 4. Days before 1970 can leave a negative remainder,
  // which the next line lifts: day -4 gives -1, then 6, so 7 for Sunday.
  std::int64_t r = (day + 3) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

bool is_writing_day(const model::WritingStatsSettings& settings, std::int64_t day) {
  if (settings.writing_days.empty()) return true;
  const auto week_day = static_cast<std::uint32_t>(iso_week_day(day));
  return std::find(settings.writing_days.begin(), settings.writing_days.end(), week_day) !=
         settings.writing_days.end();
}

}  // namespace sorvel::persistence
