// The one text form of "now" in stored documents: RFC 3339 in UTC, offset "+00:00".
#pragma once

#include <chrono>
#include <string>

namespace sorvel::persistence {

std::string current_timestamp();

// The fraction shows every non-zero sub-second digit with the fewest of 0, 3, 6 or 9 digits.
std::string format_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> time);

}  // namespace sorvel::persistence
