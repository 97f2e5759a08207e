// Calendar dates of the writing statistics: the date texts the front end sends, read into day
// numbers (1970-01-01 is day 0), written back zero-padded, and the author's writing week.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/feature/writing/writing_stats.hpp"

namespace sorvel::persistence {

// Year, month and day joined by hyphens, each an optional plus sign and ASCII digits; month 1 to
// 12, day 1 to 31 whatever the month (a day past the month's end counts on into the next).
std::optional<std::int64_t> parse_calendar_date(std::string_view text);

// The year zero-padded to at least four digits, the month and day to two.
std::string format_calendar_date(std::int64_t day);

// 1 for Monday through 7 for Sunday.
int iso_week_day(std::int64_t day);

// Every day is a writing day when the settings name none.
bool is_writing_day(const model::WritingStatsSettings& settings, std::int64_t day);

}  // namespace sorvel::persistence
