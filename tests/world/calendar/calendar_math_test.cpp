// The date arithmetic of World calendars: the Gregorian worked dates, eras, the three-level leap
// rule, months of no days, ordinal suffixes, unusable calendars and the extremes of the range.
#include "src/domain/world/calendar/calendar_math.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "tests/world/calendar/calendar_fixtures.hpp"

namespace sorvel::domain {
namespace {

using testing::gregorian;

// Prepares the calendar afresh on each call and turns a refusal into the text "unusable", so that
// dates and refusals compare as plain strings.
std::string date_of(const model::WorldCalendar& calendar, std::int64_t day) {
  const auto math = prepare_calendar_math(calendar);
  if (!math) return "unusable";
  return format_calendar_date(*math, day);
}

// The calendar gets no leap rule and no eras; a test that needs them adds them to the returned
// value.
model::WorldCalendar with_months(std::vector<model::CalendarMonth> months, std::int64_t epoch = 0) {
  model::WorldCalendar c;
  c.name = "Own";
  c.months = std::move(months);
  c.epoch_year = epoch;
  return c;
}

TEST(CalendarDates, GregorianWorkedDates) {
  struct Case {
    std::int64_t epoch, day;
    const char* text;
  } cases[] = {
      {1, 0, "the 1st of January, 1"},           {1, 59, "the 1st of March, 1"},
      {1, 738945, "the 1st of March, 2024"},     {1, -1, "the 31st of December, 0"},
      {1, -366, "the 1st of January, 0"},        {1, -367, "the 31st of December, -1"},
      {2024, 59, "the 29th of February, 2024"},  {2024, 60, "the 1st of March, 2024"},
      {2024, 365, "the 31st of December, 2024"}, {2024, 366, "the 1st of January, 2025"},
      {2024, -1, "the 31st of December, 2023"},
  };
  // Day numbers count from 0 at the first day of the epoch year. With epoch 1, January and
  // February hold 31 + 28 = 59 days, so day 59 is the 1st of March; with the leap epoch 2024 the
  // same day is the 29th of February. Day -366 is the 1st of January, 0, because year 0 exists and
  // is a leap year.
  for (const Case& c : cases)
    EXPECT_EQ(date_of(gregorian(c.epoch), c.day), c.text) << c.epoch << " " << c.day;
}

TEST(CalendarDates, GregorianCenturyYears) {
  const model::WorldCalendar calendar = gregorian(1);
  const auto math = prepare_calendar_math(calendar);
  ASSERT_TRUE(math);
  EXPECT_FALSE(is_leap_year(*math, 1900));
  EXPECT_FALSE(is_leap_year(*math, 2100));
  EXPECT_TRUE(is_leap_year(*math, 2000));
  EXPECT_TRUE(is_leap_year(*math, 2400));
  EXPECT_TRUE(is_leap_year(*math, 0));
  EXPECT_TRUE(is_leap_year(*math, -4));
  EXPECT_FALSE(is_leap_year(*math, -100));
  // Pins the epoch year to day 0; the loop below compares only differences and would miss a
  // constant shift.
  EXPECT_EQ(year_start(*math, 1), 0);
  // Ties year_start to is_leap_year over the 1,602 years from -801 to 800. Rounding negative years
  // towards zero when counting leap years would show here as a wrong year length.
  for (Int128 y = -801; y < 801; ++y)
    EXPECT_EQ(year_start(*math, y + 1) - year_start(*math, y), is_leap_year(*math, y) ? 366 : 365);
}

TEST(CalendarDates, ErasAddTheLatestStartedSuffix) {
  model::WorldCalendar calendar = gregorian(2024);
  // A and B both start on day 0, and the later entry wins, so day 0 reads NE. Day -101 lies before
  // every era and gets no suffix.
  calendar.eras = {{"Old", -100, "OE"}, {"A", 0, "AE"}, {"B", 0, "NE"}};
  EXPECT_EQ(date_of(calendar, -101), "the 22nd of September, 2023");
  EXPECT_EQ(date_of(calendar, -100), "the 23rd of September, 2023 OE");
  EXPECT_EQ(date_of(calendar, 0), "the 1st of January, 2024 NE");
  // An empty suffix shows none and does not fall back to an earlier era's.
  calendar.eras.push_back({"Quiet", 10, ""});
  EXPECT_EQ(date_of(calendar, 10), "the 11th of January, 2024");
}

TEST(CalendarDates, ExceptedYearsAreMultiplesOfBothPeriods) {
  model::WorldCalendar calendar = with_months({{"Only", 10}});
  calendar.leap = model::LeapRule{4, 6, std::nullopt, 0, 1};
  const auto math = prepare_calendar_math(calendar);
  ASSERT_TRUE(math);
  // except_period holds the least common multiple of the two periods, 12 for 4 and 6, not the 6 as
  // written. Year 6 is no leap year because it is no multiple of 4, not because it is excepted.
  EXPECT_EQ(math->except_period, 12);
  for (int y : {4, 8, 16, 20, -4}) EXPECT_TRUE(is_leap_year(*math, y)) << y;
  for (int y : {0, 12, 24, 6, -12}) EXPECT_FALSE(is_leap_year(*math, y)) << y;
}

TEST(CalendarDates, ZeroPeriodsCountAsAbsent) {
  model::WorldCalendar zero_except = gregorian(1900);
  zero_except.leap = model::LeapRule{4, 0, 400, 1, 1};
  model::WorldCalendar only_unless = gregorian(1900);
  only_unless.leap = model::LeapRule{4, std::nullopt, 400, 1, 1};
  // An except of 0 and a missing one must prepare alike. The unless of 400 only restores years
  // that except took away, so without an except it drops to 0 too.
  for (const model::WorldCalendar* calendar : {&zero_except, &only_unless}) {
    const auto math = prepare_calendar_math(*calendar);
    ASSERT_TRUE(math);
    EXPECT_EQ(math->except_period, 0);
    EXPECT_EQ(math->unless_period, 0);
    EXPECT_TRUE(is_leap_year(*math, 1900));
    EXPECT_EQ(format_calendar_date(*math, 59), "the 29th of February, 1900");
  }
}

TEST(CalendarDates, MonthsOfNoDaysHoldNoDay) {
  const model::WorldCalendar calendar = with_months({{"Zero", 0}, {"Ten", 10}});
  EXPECT_EQ(date_of(calendar, 0), "the 1st of Ten, 0");
  EXPECT_EQ(date_of(calendar, 10), "the 1st of Ten, 1");
  EXPECT_EQ(date_of(calendar, -1), "the 10th of Ten, -1");
}

TEST(CalendarDates, OrdinalSuffixes) {
  const model::WorldCalendar calendar = with_months({{"Long", 130}});
  // Each day is one less than its ordinal because days count from 0. 11 to 13 and 111 to 113 take
  // "th" whatever their last digit, while 101 and 121 follow it.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1st"},     {1, "2nd"},     {2, "3rd"},     {3, "4th"},     {10, "11th"},
      {11, "12th"},   {12, "13th"},   {20, "21st"},   {21, "22nd"},   {22, "23rd"},
      {100, "101st"}, {110, "111th"}, {111, "112th"}, {112, "113th"}, {120, "121st"}};
  for (const auto& [day, ordinal] : cases)
    EXPECT_EQ(date_of(calendar, day), std::string("the ") + ordinal + " of Long, 0");
}

TEST(CalendarDates, UnusableCalendars) {
  model::WorldCalendar one_month = with_months({{"One", 30}});
  one_month.leap = model::LeapRule{0, std::nullopt, std::nullopt, 5, 1};
  EXPECT_EQ(date_of(one_month, 31), "the 2nd of One, 1");  // every 0: the month index is ignored
  // Turning the rule on makes month index 5 count, and a calendar of one month has no such month,
  // so preparing fails.
  one_month.leap->every = 2;
  EXPECT_EQ(date_of(one_month, 0), "unusable");
  EXPECT_EQ(date_of(with_months({}), 0), "unusable");
  EXPECT_EQ(date_of(with_months({{"A", 0}, {"B", 0}}), 0), "unusable");
}

TEST(CalendarDates, LeapYearsOfNoExtraDays) {
  model::WorldCalendar calendar = with_months({{"Only", 10}});
  calendar.leap = model::LeapRule{2, std::nullopt, std::nullopt, 0, 0};
  EXPECT_EQ(date_of(calendar, 10), "the 1st of Only, 1");
  EXPECT_EQ(date_of(calendar, 25), "the 6th of Only, 2");
}

// A three-level rule of the World's own: every 3, except every 15, unless every 45; the second
// month gains two days.
TEST(CalendarDates, OwnThreeLevelLeapRule) {
  model::WorldCalendar calendar = with_months({{"Frost", 20}, {"Thaw", 10}}, 0);
  calendar.leap = model::LeapRule{3, 15, 45, 1, 2};
  const auto math = prepare_calendar_math(calendar);
  ASSERT_TRUE(math);
  // Years 45 and 90 are multiples of 15, but the unless of 45 makes them leap again; 15, 30 and 60
  // stay excepted.
  for (int y : {0, 3, 45, 90, -3, -45}) EXPECT_TRUE(is_leap_year(*math, y)) << y;
  for (int y : {1, 15, 30, 60, -15}) EXPECT_FALSE(is_leap_year(*math, y)) << y;
  EXPECT_EQ(format_calendar_date(*math, 31), "the 12th of Thaw, 0");  // year 0 is 32 days long
  EXPECT_EQ(format_calendar_date(*math, 32), "the 1st of Frost, 1");
  EXPECT_EQ(format_calendar_date(*math, -1), "the 10th of Thaw, -1");
  // Years 0 to 14 hold 5 leap years (0, 3, 6, 9, 12); year 15 starts on day 15 * 30 + 5 * 2.
  EXPECT_EQ(year_start(*math, 15), 460);
  EXPECT_EQ(format_calendar_date(*math, 460 + 29), "the 10th of Thaw, 15");
  EXPECT_EQ(format_calendar_date(*math, 460 + 30), "the 1st of Frost, 16");
}

TEST(CalendarDates, ExtremesOfTheDayRange) {
  const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  model::WorldCalendar tiny = with_months({{"Day", 1}}, std::numeric_limits<std::int64_t>::max());
  // Each year is 1 + (2^32 - 1) = 2^32 days long and the epoch is the highest 64-bit year, so the
  // days counted from year 0 come to about 2^95 and need more than 64 bits.
  tiny.leap = model::LeapRule{1, std::nullopt, std::nullopt, 0, 4294967295u};
  EXPECT_EQ(date_of(tiny, 0), "the 1st of Day, 9223372036854775807");
  // In years of one day, the day number is added straight to the epoch: 2^63 - 1 twice gives 2^64
  // - 2, and the lowest values give -2^64. The printed year must therefore hold more than 64 bits
  // as well.
  EXPECT_EQ(date_of(with_months({{"Day", 1}}, std::numeric_limits<std::int64_t>::max()), highest),
            "the 1st of Day, 18446744073709551614");
  EXPECT_EQ(date_of(with_months({{"Day", 1}}, std::numeric_limits<std::int64_t>::min()), lowest),
            "the 1st of Day, -18446744073709551616");
  // Gregorian, with the dates Python's datetime gives after moving by whole 400-year cycles.
  const model::WorldCalendar calendar = gregorian(1);
  EXPECT_EQ(date_of(calendar, highest), "the 28th of July, 25252734927766555");
  EXPECT_EQ(date_of(calendar, highest - 1), "the 27th of July, 25252734927766555");
  EXPECT_EQ(date_of(calendar, lowest), "the 7th of June, -25252734927766554");
  EXPECT_EQ(date_of(calendar, lowest + 1), "the 8th of June, -25252734927766554");
}

TEST(CalendarViews, WeekDaysAndMoonPhases) {
  model::WorldCalendar calendar = with_months({{"Only", 10}});
  EXPECT_FALSE(week_day_name(calendar, 0));
  calendar.day_names = {"Sun", "Moon", "Star"};
  calendar.week_offset = 1;
  // The index is day plus offset modulo 3, kept non-negative: day -2 gives -1, which is index 2,
  // "Star".
  const std::pair<std::int64_t, const char*> days[] = {{0, "Moon"}, {1, "Star"},  {2, "Sun"},
                                                       {-1, "Sun"}, {-2, "Star"}, {-3, "Moon"}};
  for (const auto& [day, name] : days) EXPECT_EQ(week_day_name(calendar, day), name) << day;
  calendar.week_offset = std::numeric_limits<std::uint64_t>::max();  // 2^64 - 1 = 0 mod 3
  // 2^63 - 1 is 1 mod 3, which picks index 1. A sum that wrapped at 64 bits would be 2^63 - 2, 0
  // mod 3, and answer "Sun".
  EXPECT_EQ(week_day_name(calendar, std::numeric_limits<std::int64_t>::max()), "Moon");

  const model::Moon luna{"Luna", 4.0, 1.0, false};
  // With a period of 4 and phase 0 on day 1, day 2 is (2 - 1) / 4 = 0.25; day 0 is -0.25, which
  // comes round to 0.75.
  const std::pair<std::int64_t, double> phases[] = {{1, 0.0}, {2, 0.25}, {4, 0.75},
                                                    {5, 0.0}, {0, 0.75}, {-7, 0.0}};
  for (const auto& [day, phase] : phases) EXPECT_DOUBLE_EQ(moon_phase(luna, day), phase) << day;
  // The phase before wrapping is about -3e-18. Adding 1 to that rounds to exactly 1.0 in a double,
  // which the half-open range checked below forbids.
  const double tiny = moon_phase(model::Moon{"Far", 3.0, 1e-17, false}, 0);
  EXPECT_GE(tiny, 0.0);
  EXPECT_LT(tiny, 1.0);
}

// The day pictures are the one map where a doubled key keeps its later value, on both paths.
TEST(CalendarRecords, DoubledDayPictureKeepsTheLaterValue) {
  const char* text = R"({"name":"c","dayArtwork":{"-1":"old","-1":"new"}})";
  auto from_text = json::read_text<model::WorldCalendar>(text);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(from_text.value().day_artwork.at("-1"), "new");
  auto value = json::parse(text);
  ASSERT_TRUE(value);
  auto from_value = json::read_value<model::WorldCalendar>(value.value());
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(from_value.value().day_artwork.at("-1"), "new");
}

// A calendar changed after it was prepared can leave the month walk short of the day; the
// answer is the last day that the months hold, never an end of the process.
TEST(CalendarDates, RunningPastTheLastMonthAnswersTheYearsLastDay) {
  model::WorldCalendar calendar = with_months({{"First", 5}, {"Second", 5}, {"Empty", 0}});
  const auto math = prepare_calendar_math(calendar);
  ASSERT_TRUE(math);
  // The prepared math still counts 10 days in the year but reads the month lengths from the
  // calendar itself. First takes 5 of day 8, Second now holds only 2 of the remaining 3, and Empty
  // offers none, so the walk answers with Second's last day.
  calendar.months[1].days = 2;
  EXPECT_EQ(format_calendar_date(*math, 8), "the 2nd of Second, 0");
  calendar.months.clear();
  EXPECT_EQ(format_calendar_date(*math, 8), "the 1st of , 0");
}

}  // namespace
}  // namespace sorvel::domain
