#include "src/persistence/files/timestamp.hpp"

#include <cstdio>

namespace sorvel::persistence {

std::string format_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> time) {
  using namespace std::chrono;
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const auto since_midnight = time - day;
  const auto secs = floor<seconds>(since_midnight);
  const long long nanos = (since_midnight - secs).count();
  const long long total = secs.count();

  char buffer[80];
  const int year = static_cast<int>(date.year());
  int length;
  if (year >= 0 && year <= 9999) {
    length = std::snprintf(buffer, sizeof buffer, "%04d", year);
  } else {
    length = std::snprintf(buffer, sizeof buffer, "%+05d", year);
  }
  length += std::snprintf(buffer + length, sizeof buffer - length, "-%02u-%02uT%02lld:%02lld:%02lld",
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                          total / 3600, total / 60 % 60, total % 60);
  if (nanos != 0) {
    if (nanos % 1000000 == 0) {
      length += std::snprintf(buffer + length, sizeof buffer - length, ".%03lld", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      length += std::snprintf(buffer + length, sizeof buffer - length, ".%06lld", nanos / 1000);
    } else {
      length += std::snprintf(buffer + length, sizeof buffer - length, ".%09lld", nanos);
    }
  }
  std::string text(buffer, static_cast<size_t>(length));
  text += "+00:00";
  return text;
}

std::string current_timestamp() {
  return format_timestamp(
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

}  // namespace sorvel::persistence
