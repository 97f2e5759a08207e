// Field tables of the calendar, event and voice-memo records.
#include "model/world/calendar.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// No field list is given here for these two, unlike the records below. `WorldCalendar` carries
// both, under `leap` and `moons`.
SORVEL_WORLD_HELD_TABLE(LeapRule);
SORVEL_WORLD_HELD_TABLE(Moon);

// Neither key is marked as defaulted, so a month without `days` is an error and does not count as
// a month of 0 days.
SORVEL_JSON_RECORD_TABLE(CalendarMonth, "CalendarMonth", j::RecordOptions{},
                         j::field<&CalendarMonth::name>("name"), j::field<&CalendarMonth::days>("days"));

// `startsOnDay` must be present even when an era begins on day 0; only `yearSuffix` may be left
// out.
SORVEL_JSON_RECORD_TABLE(Era, "Era", j::RecordOptions{}, j::field<&Era::name>("name"),
                         j::field<&Era::starts_on_day>("startsOnDay"),
                         j::field<&Era::year_suffix>("yearSuffix", j::optional_defaulted));

// `name` is the one key without a default marker: {"name":"Solar"} is enough for a calendar, and
// the other eight keys may be absent.
SORVEL_JSON_RECORD_TABLE(WorldCalendar, "WorldCalendar", j::RecordOptions{},
                         j::field<&WorldCalendar::day_artwork>("dayArtwork", j::defaulted),
                         j::field<&WorldCalendar::name>("name"),
                         j::field<&WorldCalendar::months>("months", j::defaulted),
                         j::field<&WorldCalendar::day_names>("dayNames", j::defaulted),
                         j::field<&WorldCalendar::week_offset>("weekOffset", j::defaulted),
                         j::field<&WorldCalendar::leap>("leap", j::optional_defaulted),
                         j::field<&WorldCalendar::moons>("moons", j::defaulted),
                         j::field<&WorldCalendar::eras>("eras", j::defaulted),
                         j::field<&WorldCalendar::epoch_year>("epochYear", j::defaulted));

// The empty braces keep the place of the omission rule, so that the special ops for
// `firstVisibleIn` can follow as the next argument. `id`, `title` and `day` are required.
SORVEL_JSON_RECORD_TABLE(WorldEvent, "WorldEvent", j::RecordOptions{},
                         j::field<&WorldEvent::first_visible_in>("firstVisibleIn", j::optional_defaulted, {},
                                                                 &first_permitted_book_ops),
                         j::field<&WorldEvent::id>("id"), j::field<&WorldEvent::title>("title"),
                         j::field<&WorldEvent::day>("day"),
                         j::field<&WorldEvent::duration_days>("durationDays", j::defaulted),
                         j::field<&WorldEvent::track>("track", j::optional_defaulted),
                         j::field<&WorldEvent::entities>("entities", j::defaulted),
                         j::field<&WorldEvent::note>("note", j::optional_defaulted));

// Unknown keys are refused here, unlike in the tables above, so a misspelt `note` is an error and
// not a silently lost text. An empty transcript is left out when written and may be absent when
// read.
SORVEL_JSON_RECORD_TABLE(WorldVoiceMemo, "WorldVoiceMemo", j::refuse_unknown_keys(),
                         j::field<&WorldVoiceMemo::id>("id"), j::field<&WorldVoiceMemo::title>("title"),
                         j::field<&WorldVoiceMemo::asset>("asset"),
                         j::field<&WorldVoiceMemo::duration_ms>("durationMs"),
                         j::field<&WorldVoiceMemo::transcript>("transcript", j::defaulted, j::omit_empty),
                         j::field<&WorldVoiceMemo::note>("note", j::optional_defaulted));

}  // namespace sorvel::model
