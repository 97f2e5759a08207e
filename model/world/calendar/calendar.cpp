// Field tables of the calendar, event and voice-memo records, with the two moon checks.
#include "model/world/calendar/calendar.hpp"

#include <cmath>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/records/record_keys.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// A number as it stands, a non-finite one included (a value built by a program), so that the
// moon's own messages answer for it; anything else gets the reader's type error.
Result<double> moon_days(const j::Value& in) {
  if (in.is_number()) return in.as_double();
  return j::read_value<double>(in);
}

// The moon checks run as the value is read, before the end of the record is reached.
Result<void> read_moon_cycle(const j::Value& in, double& out) {
  // Both checks get their number through `moon_days`, so a string or another wrong type returns
  // the reader's own error before any range is looked at.
  auto days = moon_days(in);
  if (!days) return std::move(days).take_error();
  // 29.5 passes; 0, -3, infinity and NaN are refused. Writing the test as a negated `> 0.0` also
  // makes it false-proof for NaN, for which each ordered comparison is false.
  if (!std::isfinite(days.value()) || !(days.value() > 0.0))
    return make_error("A moon cycle must be a positive finite number of days.");
  // `out` is written only once the value has passed, so a refused number never reaches the moon.
  out = days.value();
  return {};
}

// Unlike a cycle, an offset may be zero or negative: -3.5 passes, and only infinities and NaN are
// refused.
Result<void> check_moon_offset(const j::Value& in, double& out) {
  auto days = moon_days(in);
  if (!days) return std::move(days).take_error();
  if (!std::isfinite(days.value())) return make_error("A moon offset must be a finite number of days.");
  out = days.value();
  return {};
}

// Only the reading half is checked. Writing uses the plain double writer, so a cycle of 0 set by a
// program is written as it stands and refused when it is read back.
constexpr j::CustomInfo moon_cycle_info = j::make_custom<double, read_moon_cycle, j::to_value<double>>("f64");
constexpr j::CustomInfo moon_offset_info =
    j::make_custom<double, check_moon_offset, j::to_value<double>>("f64");

// The ops keep the address of the info object. That works in a constant because the infos are
// constants at namespace scope, with static storage; a local info would not do.
constexpr j::TypeOps moon_cycle_ops = j::custom_ops(&moon_cycle_info);
constexpr j::TypeOps moon_offset_ops = j::custom_ops(&moon_offset_info);

// The calendar's months, leap rule, moons and eras, from a parsed value, are read by their own
// readers.
constexpr j::TypeOps kMonthOps = j::type_ops_v<CalendarMonth>;
// Each pair below follows this pattern: ops for the element, then ops for the list or optional
// that point at them. The calendar's table names the outer ones, so reading a list leads to the
// element ops passed to `read_through`.
constexpr j::TypeOps kMonthsOps = j::holder_ops<std::vector<CalendarMonth>>(&kMonthOps);
constexpr j::TypeOps kLeapOps = j::type_ops_v<LeapRule>;
constexpr j::TypeOps kOptionalLeapOps = j::holder_ops<std::optional<LeapRule>>(&kLeapOps);
constexpr j::TypeOps kMoonOps = j::type_ops_v<Moon>;
constexpr j::TypeOps kMoonsOps = j::holder_ops<std::vector<Moon>>(&kMoonOps);
constexpr j::TypeOps kEraOps = j::type_ops_v<Era>;
constexpr j::TypeOps kErasOps = j::holder_ops<std::vector<Era>>(&kEraOps);
// The array is never read. Its initializers make the four calls, one for each element type; a new
// nested record with its own reader needs a line here as well as its ops above.
[[maybe_unused]] const bool kNamedReaders[] = {
    j::read_through(kMonthOps, j::value_readers_v<CalendarMonth, &deserialize_calendar_month_value>),
    j::read_through(kLeapOps, j::value_readers_v<LeapRule, &deserialize_leap_rule_value>),
    j::read_through(kMoonOps, j::value_readers_v<Moon, &deserialize_moon_value>),
    j::read_through(kEraOps, j::value_readers_v<Era, &deserialize_era_value>)};

// -0 counts as 0 and is left out too.
bool is_zero(const double& days) { return days == 0.0; }

}  // namespace

// `required` and the empty braces are spelled out for `month` only to reach the ops argument
// behind them. A rule without `month` is therefore an error, although the struct's own default is
// 0.
SORVEL_JSON_RECORD_TABLE(LeapRule, "LeapRule", j::RecordOptions{}, j::field<&LeapRule::every>("every"),
                         j::field<&LeapRule::except_every>("exceptEvery", j::optional_defaulted),
                         j::field<&LeapRule::unless_every>("unlessEvery", j::optional_defaulted),
                         j::field<&LeapRule::month>("month", j::required, {}, &j::usize_ops),
                         j::field<&LeapRule::days>("days"));

std::size_t leap_rule_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_LeapRule, key);
}
namespace {
// The 5 is the number that stands for any other key, one past `days` at 4. It has to grow with the
// table: after a sixth field, 5 would be a real field's number. The constant stands after the
// table because it uses the table's info object.
[[maybe_unused]] const bool kLeapRuleKeys =
    j::identify_fields_by(sorvel_json_record_info_LeapRule, j::skip_other_key<&leap_rule_field_from_key, 5>);
}  // namespace

// A zero offset is left out when written and comes back as 0 through the default, so a moon
// {"name":"Io","cycleDays":29.5} reads and writes without the other two keys. A cycle has no
// default and must be given.
SORVEL_JSON_RECORD_TABLE(Moon, "Moon", j::RecordOptions{}, j::field<&Moon::name>("name"),
                         j::field<&Moon::cycle_days>("cycleDays", j::required, {}, &moon_cycle_ops),
                         j::field<&Moon::offset_days>("offsetDays", j::defaulted,
                                                      j::omit_if<double, &is_zero>(), &moon_offset_ops),
                         j::field<&Moon::include_in_chronology>("includeInChronology", j::defaulted,
                                                                j::omit_false));

std::size_t moon_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_Moon, key);
}
namespace {
// Four fields take the numbers 0 to 3, so 4 means any other key; it must be kept in step with the
// table above.
[[maybe_unused]] const bool kMoonKeys =
    j::identify_fields_by(sorvel_json_record_info_Moon, j::skip_other_key<&moon_field_from_key, 4>);
}  // namespace

SORVEL_JSON_RECORD_TABLE(CalendarMonth, "CalendarMonth", j::RecordOptions{},
                         j::field<&CalendarMonth::name>("name"), j::field<&CalendarMonth::days>("days"));

SORVEL_JSON_RECORD_TABLE(Era, "Era", j::RecordOptions{}, j::field<&Era::name>("name"),
                         j::field<&Era::starts_on_day>("startsOnDay"),
                         j::field<&Era::year_suffix>("yearSuffix", j::optional_defaulted));

// `weekOffset` is left out when it is 0, but `epochYear` has no omission rule and is written even
// at 0. The entries stand in written order, so `dayArtwork` comes before `name`; moving a line
// changes both the output and the field numbers.
SORVEL_JSON_RECORD_TABLE(WorldCalendar, "WorldCalendar", j::RecordOptions{},
                         j::field<&WorldCalendar::day_artwork>("dayArtwork", j::defaulted, j::omit_empty),
                         j::field<&WorldCalendar::name>("name"),
                         j::field<&WorldCalendar::months>("months", j::defaulted, j::omit_empty, &kMonthsOps),
                         j::field<&WorldCalendar::day_names>("dayNames", j::defaulted, j::omit_empty),
                         j::field<&WorldCalendar::week_offset>("weekOffset", j::defaulted,
                                                               j::omit_when_equal(0), &j::usize_ops),
                         j::field<&WorldCalendar::leap>("leap", j::optional_defaulted, {}, &kOptionalLeapOps),
                         j::field<&WorldCalendar::moons>("moons", j::defaulted, j::omit_empty, &kMoonsOps),
                         j::field<&WorldCalendar::eras>("eras", j::defaulted, j::omit_empty, &kErasOps),
                         j::field<&WorldCalendar::epoch_year>("epochYear", j::defaulted));

std::size_t world_calendar_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_WorldCalendar, key);
}
// With nine fields numbered 0 to 8, 9 is the number for any other key.
[[maybe_unused]] const bool kWorldCalendarKeys = j::identify_fields_by(
    sorvel_json_record_info_WorldCalendar, j::skip_other_key<&world_calendar_field_from_key, 9>);

// An event with duration 0 and no entities is written without those two keys, and reading restores
// the same values through the defaults.
SORVEL_JSON_RECORD_TABLE(WorldEvent, "WorldEvent", j::RecordOptions{},
                         j::field<&WorldEvent::first_visible_in>("firstVisibleIn", j::optional_defaulted, {},
                                                                 &first_permitted_book_ops),
                         j::field<&WorldEvent::id>("id"), j::field<&WorldEvent::title>("title"),
                         j::field<&WorldEvent::day>("day"),
                         j::field<&WorldEvent::duration_days>("durationDays", j::defaulted,
                                                              j::omit_when_equal(0)),
                         j::field<&WorldEvent::track>("track", j::optional_defaulted),
                         j::field<&WorldEvent::entities>("entities", j::defaulted, j::omit_empty),
                         j::field<&WorldEvent::note>("note", j::optional_defaulted));

Result<std::size_t> world_event_field_from_key(std::string_view key) {
  // For a key outside the table this lookup returns an error, not a number.
  auto field = j::field_number_of_key(sorvel_json_record_info_WorldEvent, key);
  // The error is dropped and replaced by a successful `kNoField`, so an unknown event key does not
  // fail the record. Returning `field` directly would turn each unknown key into an error.
  return field ? field : Result<std::size_t>(j::kNoField);
}
// No count is passed here, because an unknown key is marked by `kNoField` and not by the number
// after the last field. Adding a field needs no change on this line.
[[maybe_unused]] const bool kWorldEventKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldEvent, world_event_field_from_key);

// The four keys up to `durationMs` are required, so a memo of unknown length cannot be read by
// leaving the key out.
SORVEL_JSON_RECORD_TABLE(WorldVoiceMemo, "WorldVoiceMemo", j::refuse_unknown_keys(),
                         j::field<&WorldVoiceMemo::id>("id"), j::field<&WorldVoiceMemo::title>("title"),
                         j::field<&WorldVoiceMemo::asset>("asset"),
                         j::field<&WorldVoiceMemo::duration_ms>("durationMs"),
                         j::field<&WorldVoiceMemo::transcript>("transcript", j::defaulted, j::omit_empty),
                         j::field<&WorldVoiceMemo::note>("note", j::optional_defaulted));

}  // namespace sorvel::model
