// The World's calendar, its months and eras, events and voice memos.
#include "model/world/calendar.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Feeds JSON texts to the calendar records and checks which are read and which fail with what
// message. A table of cases comes first. The checks after it look at what absent and null keys
// turn into, and the last calls pass well-filled records through the round-trip helper.
TEST(CalendarRecords, FollowTheirKeyTables) {
  // A row holds a label, the reader for one type, the JSON and the expected message, empty for
  // text that is read. A wrong type is reported as its key is read, a missing key at the end: an
  // event with only day 1.0 fails on the number, though id and title are missing too. A calendar
  // by position starts with the artwork, then the name, so [{},"c"] is enough and [{}] stops at
  // length 1. Months and events let unknown keys pass, while memos and their segments refuse them.
  testing::run_cases({
      {"calendar without name", value_error<WorldCalendar>,
       R"({"dayArtwork":{},"months":[],"dayNames":[],"weekOffset":0,"leap":null,"moons":[],"eras":[],"epochYear":0})",
       "missing field `name`"},
      {"null months", value_error<WorldCalendar>, R"({"name":"c","months":null})",
       "invalid type: null, expected a sequence"},
      {"negative week offset", value_error<WorldCalendar>, R"({"name":"c","weekOffset":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"early epoch", value_error<WorldCalendar>, R"({"name":"c","epochYear":-3000})", ""},
      {"artwork of a number", value_error<WorldCalendar>, R"({"name":"c","dayArtwork":{"1":2}})",
       "invalid type: integer `2`, expected a string"},
      {"artwork as an array", value_error<WorldCalendar>, R"({"name":"c","dayArtwork":[]})",
       "invalid type: sequence, expected a map"},
      {"leap as a number", value_error<WorldCalendar>, R"({"name":"c","leap":4})",
       "invalid type: integer `4`, expected struct LeapRule"},
      {"leap by position", value_error<WorldCalendar>, R"({"name":"c","leap":[4,null,null,1,1]})", ""},
      {"moon as text", value_error<WorldCalendar>, R"({"name":"c","moons":["Luna"]})",
       "invalid type: string \"Luna\", expected struct Moon"},
      {"month days 30.0", value_error<WorldCalendar>, R"({"name":"c","months":[{"name":"m","days":30.0}]})",
       "invalid type: floating point `30.0`, expected u32"},
      {"month days beyond 32 bits", value_error<CalendarMonth>, R"({"name":"m","days":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"month without days", value_error<CalendarMonth>, R"({"name":"m"})", "missing field `days`"},
      {"month with an extra key", value_error<CalendarMonth>, R"({"name":"m","days":30,"short":"M"})", ""},
      {"months by position", value_error<WorldCalendar>, R"({"name":"c","months":[["m",30]]})", ""},
      {"era without start", value_error<Era>, R"({"name":"e"})", "missing field `startsOnDay`"},
      {"era with null suffix", value_error<Era>, R"({"name":"e","startsOnDay":-5,"yearSuffix":null})", ""},
      {"calendar of its artwork and name", value_error<WorldCalendar>, R"([{},"c"])", ""},
      {"calendar of its artwork alone", value_error<WorldCalendar>, R"([{}])",
       "invalid length 1, expected struct WorldCalendar with 9 elements"},
      {"event first book 0", value_error<WorldEvent>, R"({"id":"e","title":"t","day":1,"firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"event first book 1", value_error<WorldEvent>, R"({"id":"e","title":"t","day":1,"firstVisibleIn":1})",
       ""},
      {"event with a colour", value_error<WorldEvent>, R"({"id":"e","title":"t","day":-1,"colour":"red"})",
       ""},
      {"event without day", value_error<WorldEvent>, R"({"id":"e","title":"t"})", "missing field `day`"},
      {"event day 1.0", value_error<WorldEvent>, R"({"day":1.0})",
       "invalid type: floating point `1.0`, expected i64"},
      {"memo with a speaker", value_error<WorldVoiceMemo>, R"({"id":"m","speaker":"x"})",
       "unknown field `speaker`, expected one of `id`, `title`, `asset`, `durationMs`, `transcript`, `note`"},
      {"memo without duration", value_error<WorldVoiceMemo>, R"({"id":"m","title":"t","asset":"a.webm"})",
       "missing field `durationMs`"},
      {"memo segment with an extra key", value_error<WorldVoiceMemo>,
       R"({"id":"m","title":"t","asset":"a","durationMs":5,"transcript":[{"id":"s","startMs":0,"endMs":1,"text":"x","w":1}]})",
       "unknown field `w`, expected one of `id`, `startMs`, `endMs`, `text`"},
  });
  // Equality with a default-built calendar shows that name is the sole required key and that the
  // others, when absent, leave the member defaults.
  const WorldCalendar c = value_read<WorldCalendar>(R"({"name":"Reckoning"})");
  WorldCalendar expected;
  expected.name = "Reckoning";
  EXPECT_EQ(c, expected);
  EXPECT_FALSE(value_read<Era>(R"({"name":"e","startsOnDay":0})").year_suffix);
  // Null means no first book and passes, unlike 0, which the table expects to be refused because
  // the number must be positive.
  const WorldEvent e = value_read<WorldEvent>(R"({"id":"e","title":"t","day":3,"firstVisibleIn":null})");
  // durationDays is absent from the text and reads as 0.
  EXPECT_EQ(e.duration_days, 0u);
  EXPECT_FALSE(e.first_visible_in);
  EXPECT_TRUE(
      value_read<WorldVoiceMemo>(R"({"id":"m","title":"t","asset":"a","durationMs":5})").transcript.empty());

  // Fills the nine members of the calendar, with a nested leap rule, moon and era. The leap rule
  // leaves out two of the five members that the positional case [4,null,null,1,1] in the table
  // lists.
  testing::expect_round_trip(value_read<WorldCalendar>(
      R"({"dayArtwork":{"3":"moon.png","1":"sun.png"},"name":"c","months":[{"name":"Frost","days":30}],)"
      R"("dayNames":["One"],"weekOffset":2,"leap":{"every":4,"month":1,"days":1},"moons":[{"name":"Luna"}],)"
      R"("eras":[{"name":"First","startsOnDay":-100,"yearSuffix":"FA"}],"epochYear":-3000})"));
  // Day numbers may be negative, so day -4 with a duration of 3 has to survive.
  testing::expect_round_trip(value_read<WorldEvent>(
      R"({"firstVisibleIn":2,"id":"e","title":"t","day":-4,"durationDays":3,"track":"war","entities":["a"],"note":"n"})"));
  testing::expect_round_trip(value_read<WorldVoiceMemo>(
      R"({"id":"m","title":"t","asset":"a","durationMs":5,"transcript":[{"id":"s","startMs":0,"endMs":1,"text":"x"}]})"));
}

}  // namespace
}  // namespace sorvel::model
