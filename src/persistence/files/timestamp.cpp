#include "src/persistence/files/timestamp.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

namespace sorvel::persistence {

namespace {

int digits(std::string_view text, std::size_t at, std::size_t count, bool& ok) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
      ok = false;
      return 0;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parse_rfc3339(std::string_view text) {
  using namespace std::chrono;
  bool ok = text.size() >= 20 && text[4] == '-' && text[7] == '-' && text[13] == ':' && text[16] == ':' &&
            (text[10] == 'T' || text[10] == 't' || text[10] == ' ');
  if (!ok) return std::nullopt;
  const year_month_day date{year(digits(text, 0, 4, ok)),
                            month(static_cast<unsigned>(digits(text, 5, 2, ok))),
                            day(static_cast<unsigned>(digits(text, 8, 2, ok)))};
  const int hour = digits(text, 11, 2, ok), minute = digits(text, 14, 2, ok),
            second = digits(text, 17, 2, ok);
  if (!ok || !date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::size_t at = 19;
  nanoseconds fraction{0};
  if (at < text.size() && text[at] == '.') {
    std::size_t start = ++at;
    long long value = 0, scale = 1'000'000'000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (scale > 1) {
        scale /= 10;
        value += (text[at] - '0') * scale;
      }
      ++at;
    }
    if (at == start) return std::nullopt;
    fraction = nanoseconds(value);
  }
  minutes offset{0};
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') && text[at + 3] == ':') {
    const int hours = digits(text, at + 1, 2, ok), mins = digits(text, at + 4, 2, ok);
    if (!ok || hours > 23 || mins > 59) return std::nullopt;
    offset = minutes(hours * 60 + mins) * (text[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + fraction - offset;
}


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
