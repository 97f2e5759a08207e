// The one text form of "now" in stored documents: RFC 3339 in UTC, offset "+00:00".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::persistence {

std::string current_timestamp();

// The fraction shows every non-zero sub-second digit with the fewest of 0, 3, 6 or 9 digits.
std::string format_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> time);

// An RFC 3339 date and time ("T", "t" or a space between; any offset) as an instant in UTC.
std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parse_rfc3339(std::string_view text);

}  // namespace sorvel::persistence
