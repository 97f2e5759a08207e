// The World's calendar, its months, leap rule, moons and eras, events and voice memos.
#include "model/world/calendar/calendar.hpp"

#include <cmath>
#include <limits>

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Only the name is required of a calendar; the rows that give little else are accepted. By
// position the name comes second, so [{},"c"] is enough, while [{}] stops at length 1. Extra keys
// pass in months and events but are refused in voice memos and their transcript segments. Days of
// events and eras, like epoch years, may be negative, while a week offset may not.
TEST(CalendarRecords, FollowTheirKeyTables) {
  // A row holds a name, a reader, its input and the expected error, empty when the input is
  // accepted. Reading stops at the first fault: {"name":"c","months":null} is refused for the
  // null, and the event with day 1.0 is refused for that number although its id and title are
  // absent too.
  testing::run_cases({
      {"calendar without name", value_error<WorldCalendar>,
       R"({"dayArtwork":{},"months":[],"dayNames":[],"weekOffset":0,"leap":null,"moons":[],"eras":[],"epochYear":0})",
       "missing field `name`"},
      {"null months", value_error<WorldCalendar>, R"({"name":"c","months":null})",
       "invalid type: null, expected a sequence"},
      {"negative week offset", value_error<WorldCalendar>, R"({"name":"c","weekOffset":-1})",
       "invalid value: integer `-1`, expected usize"},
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
  // With nothing but a name given, the result must equal a default-built calendar with that name,
  // so the reader's defaults and the struct's own defaults have to stay the same.
  const WorldCalendar c = value_read<WorldCalendar>(R"({"name":"Reckoning"})");
  WorldCalendar expected;
  expected.name = "Reckoning";
  EXPECT_EQ(c, expected);
  EXPECT_FALSE(value_read<Era>(R"({"name":"e","startsOnDay":0})").year_suffix);
  // A null first book means none was set, so it does not meet the rule that refuses 0. The absent
  // duration becomes 0.
  const WorldEvent e = value_read<WorldEvent>(R"({"id":"e","title":"t","day":3,"firstVisibleIn":null})");
  EXPECT_EQ(e.duration_days, 0u);
  EXPECT_FALSE(e.first_visible_in);
  EXPECT_TRUE(
      value_read<WorldVoiceMemo>(R"({"id":"m","title":"t","asset":"a","durationMs":5})").transcript.empty());

  // The nine keys of a calendar are all given here with values other than their defaults, so a
  // field lost in writing could not come back equal. The artwork days are deliberately out of
  // order, "3" before "1".
  testing::expect_round_trip(value_read<WorldCalendar>(
      R"({"dayArtwork":{"3":"moon.png","1":"sun.png"},"name":"c","months":[{"name":"Frost","days":30}],)"
      R"("dayNames":["One"],"weekOffset":2,"leap":{"every":4,"month":1,"days":1},"moons":[{"name":"Luna","cycleDays":29.5}],)"
      R"("eras":[{"name":"First","startsOnDay":-100,"yearSuffix":"FA"}],"epochYear":-3000})"));
  testing::expect_round_trip(value_read<WorldEvent>(
      R"({"firstVisibleIn":2,"id":"e","title":"t","day":-4,"durationDays":3,"track":"war","entities":["a"],"note":"n"})"));
  testing::expect_round_trip(value_read<WorldVoiceMemo>(
      R"({"id":"m","title":"t","asset":"a","durationMs":5,"transcript":[{"id":"s","startMs":0,"endMs":1,"text":"x"}]})"));
}

// Shared by the table and the checks on built values below, since zero, negative, infinite and NaN
// cycles are refused with the same words.
const char* kBadCycle = "A moon cycle must be a positive finite number of days.";

TEST(CalendarRecords, LeapRulesAndMoons) {
  // Places two and three of a leap rule may be absent, but month in place four may not. That is
  // why [4] reports length 3 rather than 1: the missing second and third places are passed over
  // and reading fails at the fourth, with three places behind it. [4,null,null,1] gets one further
  // and reports 4. A moon's cycle is judged as soon as it is read, so {"cycleDays":0} complains of
  // the cycle and not of the missing name. Negative zero is not positive and is refused, while
  // 5e-324, the smallest positive double, passes.
  testing::run_cases({
      {"leap rule without exceptions", value_error<LeapRule>, R"({"every":4,"month":1,"days":1,"note":"x"})",
       ""},
      {"leap rule without month", value_error<LeapRule>, R"({"every":4,"days":1})", "missing field `month`"},
      {"leap rule without every and month", value_error<LeapRule>, R"({"days":1})", "missing field `every`"},
      {"leap month -1", value_error<LeapRule>, R"({"every":4,"month":-1,"days":1})",
       "invalid value: integer `-1`, expected usize"},
      {"leap except every null", value_error<LeapRule>,
       R"({"every":4,"exceptEvery":null,"month":1,"days":1})", ""},
      {"leap array of every", value_error<LeapRule>, "[4]",
       "invalid length 3, expected struct LeapRule with 5 elements"},
      {"leap array of three", value_error<LeapRule>, "[4,100,400]",
       "invalid length 3, expected struct LeapRule with 5 elements"},
      {"leap array without days", value_error<LeapRule>, "[4,null,null,1]",
       "invalid length 4, expected struct LeapRule with 5 elements"},
      {"empty leap array", value_error<LeapRule>, "[]",
       "invalid length 0, expected struct LeapRule with 5 elements"},
      {"leap array of six", value_error<LeapRule>, "[4,100,400,1,1,0]",
       "invalid length 6, expected fewer elements in array"},
      {"leap as text", value_error<LeapRule>, R"("4")",
       "invalid type: string \"4\", expected struct LeapRule"},
      {"moon", value_error<Moon>, R"({"name":"Luna","cycleDays":29.5,"color":"white"})", ""},
      {"moon cycle 0", value_error<Moon>, R"({"name":"Luna","cycleDays":0})", kBadCycle},
      {"moon cycle -0.0", value_error<Moon>, R"({"name":"Luna","cycleDays":-0.0})", kBadCycle},
      {"moon cycle -3", value_error<Moon>, R"({"name":"Luna","cycleDays":-3})", kBadCycle},
      {"moon cycle before its missing name", value_error<Moon>, R"({"cycleDays":0})", kBadCycle},
      {"moon cycle before a name of a number", value_error<Moon>, R"({"cycleDays":0,"name":1})", kBadCycle},
      {"tiny moon cycle", value_error<Moon>, R"({"name":"Luna","cycleDays":5e-324})", ""},
      {"moon cycle as text", value_error<Moon>, R"({"name":"Luna","cycleDays":"29"})",
       "invalid type: string \"29\", expected f64"},
      {"moon without cycle", value_error<Moon>, R"({"name":"Luna"})", "missing field `cycleDays`"},
      {"moon offset -2.5", value_error<Moon>, R"({"name":"Luna","cycleDays":1,"offsetDays":-2.5})", ""},
      {"moon offset null", value_error<Moon>, R"({"name":"Luna","cycleDays":1,"offsetDays":null})",
       "invalid type: null, expected f64"},
      {"moon chronology as text", value_error<Moon>,
       R"({"name":"Luna","cycleDays":1,"includeInChronology":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"moon array of a name", value_error<Moon>, R"(["Luna"])",
       "invalid length 1, expected struct Moon with 4 elements"},
      {"moon array of a name and cycle", value_error<Moon>, R"(["Luna",29.5])", ""},
      {"moon array with a bad cycle", value_error<Moon>, R"(["Luna",0])", kBadCycle},
      {"moon array of five", value_error<Moon>, R"(["Luna",29.5,0,true,1])",
       "invalid length 5, expected fewer elements in array"},
  });

  // Numbers JSON text cannot hold still reach the checks from a built value.
  const auto moon_with = [](const char* key, double days) {
    // Starts from a moon that would be accepted and sets one key, so the number under test is the
    // only possible cause of an error. For cycleDays the 29.5 is replaced; for offsetDays a new
    // key is added.
    json::Object o{{"name", json::Value("Luna")}, {"cycleDays", json::Value(29.5)}};
    o.insert_or_assign(key, json::Value(days));
    auto r = json::read_value<Moon>(json::Value(std::move(o)));
    return r ? std::string() : r.error();
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(moon_with("cycleDays", inf), kBadCycle);
  // NaN compares false with every number, so a check that merely refused cycles at or below zero
  // would let it through.
  EXPECT_EQ(moon_with("cycleDays", nan), kBadCycle);
  // The offset has a message of its own because its rule is looser: it must be finite but may be
  // negative or zero.
  EXPECT_EQ(moon_with("offsetDays", -inf), "A moon offset must be a finite number of days.");
  EXPECT_EQ(moon_with("offsetDays", nan), "A moon offset must be a finite number of days.");

  // The whole number 29 is accepted for a floating point cycle, and the two places left out become
  // 0.0 and false.
  const Moon luna = value_read<Moon>(R"(["Luna",29])");
  EXPECT_EQ(luna, (Moon{"Luna", 29.0, 0.0, false}));
  // The cycle keeps its decimal point, 29.0, so it reads back as a floating point number. An
  // offset of zero and a false flag are left out.
  EXPECT_EQ(json::write_compact(luna), R"({"name":"Luna","cycleDays":29.0})");
  // Negative zero equals zero, so this offset is left out as well.
  EXPECT_EQ(json::write_compact(Moon{"Luna", 29.5, -0.0, false}), R"({"name":"Luna","cycleDays":29.5})");
  EXPECT_EQ(json::write_compact(Moon{"Luna", 29.5, -12.5, true}),
            R"({"name":"Luna","cycleDays":29.5,"offsetDays":-12.5,"includeInChronology":true})");
  // Passing through a value sorts the keys, which puts cycleDays before name; direct writing keeps
  // the record's own order, as above.
  EXPECT_EQ(json::write_compact(json::to_value(Moon{"Luna", 1.0, 2.0, false})),
            R"({"cycleDays":1.0,"name":"Luna","offsetDays":2.0})");

  const LeapRule gregorian = value_read<LeapRule>("[4,100,400,1,1]");
  EXPECT_EQ(gregorian, (LeapRule{4, 100u, 400u, 1, 1}));
  // Reading sets no lower bound on these intervals, so code that divides by them must handle 0
  // itself. The exceptEvery of 0 is written back because what counts is whether it is present, not
  // its value.
  EXPECT_EQ(json::write_compact(value_read<LeapRule>(R"({"every":0,"exceptEvery":0,"month":2,"days":1})")),
            R"({"every":0,"exceptEvery":0,"month":2,"days":1})");
  // A null interval is held as absent, so its key disappears from the written form.
  EXPECT_EQ(json::write_compact(value_read<LeapRule>(R"({"every":4,"unlessEvery":null,"month":2,"days":1})")),
            R"({"every":4,"month":2,"days":1})");
  testing::expect_round_trip(gregorian);
  testing::expect_round_trip(Moon{"Luna", 29.5, -3.0, true});

  // A calendar writes only what it holds, and always its epoch year.
  EXPECT_EQ(json::write_compact(
                value_read<WorldCalendar>(R"({"name":"c","months":[],"weekOffset":0,"leap":null})")),
            R"({"name":"c","epochYear":0})");
  // Artwork days are keyed by text and sorted as text, so "10" comes before "9". An offset of 3 is
  // no longer the default and is written.
  EXPECT_EQ(json::write_compact(
                value_read<WorldCalendar>(R"({"name":"c","dayArtwork":{"9":"a","10":"b"},"weekOffset":3})")),
            R"({"dayArtwork":{"10":"b","9":"a"},"name":"c","weekOffset":3,"epochYear":0})");
}

}  // namespace
}  // namespace sorvel::model
