// The World's calendar with its months and eras, the dated events of its timeline and the
// voice memos of its entries. Field order is the positional order and the written key order;
// the tables live in calendar.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// How leap years are found: a multiple of `every` (0: never), except a multiple of
// `exceptEvery`, unless also a multiple of `unlessEvery`; such a year gives `days` more days to
// the month at index `month`. Read as stored: no rule ties the fields to the months. A present
// 0 is kept apart from none on disk. Unknown keys skipped.
struct LeapRule {
  std::uint32_t every = 0;
  std::optional<std::uint32_t> except_every;
  std::optional<std::uint32_t> unless_every;
  std::uint64_t month = 0;
  std::uint32_t days = 0;
  bool operator==(const LeapRule&) const = default;
};
SORVEL_JSON_RECORD(LeapRule);

// A moon of the calendar. Its cycle must be a positive finite number of days and its offset (the
// day a cycle begins) a finite one; both are judged as each value is read, so a bad cycle is
// reported before a missing name. Unknown keys skipped.
struct Moon {
  std::string name;
  double cycle_days = 0.0;
  double offset_days = 0.0;
  bool include_in_chronology = false;
  bool operator==(const Moon&) const = default;
};
SORVEL_JSON_RECORD(Moon);

struct CalendarMonth {
  std::string name;
  std::uint32_t days = 0;
  bool operator==(const CalendarMonth&) const = default;
};
SORVEL_JSON_RECORD(CalendarMonth);

struct Era {
  std::string name;
  std::int64_t starts_on_day = 0;
  std::optional<std::string> year_suffix;
  bool operator==(const Era&) const = default;
};
SORVEL_JSON_RECORD(Era);

// The World's own calendar; only `name` is required.
struct WorldCalendar {
  std::map<std::string, std::string> day_artwork;
  std::string name;
  std::vector<CalendarMonth> months;
  std::vector<std::string> day_names;
  std::uint64_t week_offset = 0;
  std::optional<LeapRule> leap;
  std::vector<Moon> moons;
  std::vector<Era> eras;
  std::int64_t epoch_year = 0;
  bool operator==(const WorldCalendar&) const = default;
};
SORVEL_JSON_RECORD(WorldCalendar);
// The number of a leap rule key's field: every 0, exceptEvery 1, unlessEvery 2, month 3, days 4;
// any other key is other key (5) and is skipped with its value.
std::size_t leap_rule_field_from_key(std::string_view key);
// The number of a moon key's field: name 0, cycleDays 1, offsetDays 2, includeInChronology 3; any
// other key is other key (4) and is skipped with its value.
std::size_t moon_field_from_key(std::string_view key);
// The number of a calendar key's field: dayArtwork 0, name 1, … epochYear 8; any other key is
// other key (9) and is skipped with its value.
std::size_t world_calendar_field_from_key(std::string_view key);

// A dated event of the World's timeline, on the calendar's day count.
struct WorldEvent {
  std::optional<std::uint32_t> first_visible_in;
  std::string id;
  std::string title;
  std::int64_t day = 0;
  std::uint32_t duration_days = 0;
  std::optional<std::string> track;
  std::vector<std::string> entities;
  std::optional<std::string> note;
  bool operator==(const WorldEvent&) const = default;
};
SORVEL_JSON_RECORD(WorldEvent);

// A recorded spoken note on a World entry. Unknown keys refused; the limits of an entry's memos
// are the entry reader's.
struct WorldVoiceMemo {
  std::string id;
  std::string title;
  std::string asset;
  std::uint32_t duration_ms = 0;
  std::vector<VoiceSegment> transcript;
  std::optional<std::string> note;
  bool operator==(const WorldVoiceMemo&) const = default;
};
SORVEL_JSON_RECORD(WorldVoiceMemo);

}  // namespace sorvel::model
