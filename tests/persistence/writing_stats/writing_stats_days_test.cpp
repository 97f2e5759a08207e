// Sequences of writing days run through the statistics store as the commands run them, and the
// calendar dates checked against Python's datetime.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "src/persistence/writing_stats/calendar_dates.hpp"
#include "src/persistence/writing_stats/writing_stats_rules.hpp"
#include "src/persistence/writing_stats/writing_stats_store.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

using model::WritingStatsFile;

// One command of a sequence, with one set of fields for all kinds. A Milestone step borrows two of
// them: tz carries the milestone's key and today carries the date it was seen, empty for not seen.
struct Step {
  enum Kind { Record, Backfill, Repair, Reset, Week, Milestone } kind;
  std::string date;
  std::uint64_t words = 150;
  std::string tz;
  std::int32_t offset = 0;
  std::string today;  // Backfill, Repair, Week
  std::vector<std::uint32_t> week;
};

// The default of 150 words is above the default minimum of 100, so a plain write makes a kept day,
// while the rows that write 50 words make a day that is stored and counted but not kept.
Step write(std::string date, std::uint64_t words = 150, std::string tz = "", std::int32_t offset = 0) {
  return Step{Step::Record, std::move(date), words, std::move(tz), offset, "", {}};
}
Step backfill(std::string date, std::string today) {
  return Step{Step::Backfill, std::move(date), 150, "", 0, std::move(today), {}};
}
Step repair(std::string date, std::string today) {
  return Step{Step::Repair, std::move(date), 0, "", 0, std::move(today), {}};
}
Step reset() { return Step{Step::Reset, "", 0, "", 0, "", {}}; }
// Also serves to judge the stored days again as of another today: an empty list with an early date
// does so in the row where today lies before every stored day.
Step week(std::vector<std::uint32_t> days, std::string today) {
  return Step{Step::Week, "", 0, "", 0, std::move(today), std::move(days)};
}
// A milestone reached on `date`, seen on `today` when that is given.
Step milestone(std::string id, std::string date, std::string seen = "") {
  return Step{Step::Milestone, std::move(date), 0, std::move(id), 0, std::move(seen), {}};
}
// Consecutive days with 150 words each: run_of(4, 2) writes 2024-01-04 and 2024-01-05. The days
// must stay within 1 to 31, since the number is put into the text without rolling into February.
std::vector<Step> run_of(int first_day, int count) {  // January 2024
  std::vector<Step> steps;
  for (int d = first_day; d < first_day + count; ++d) {
    char date[32];
    std::snprintf(date, sizeof date, "2024-01-%02d", d);
    steps.push_back(write(date));
  }
  return steps;
}
// Joins two runs in order, which matters because the store sees the steps one by one. The left
// side is taken by value, so appending to it changes no caller's list.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The steps and what the file must hold after the last of them. Milestones come last with a
// default of 0, so only the row about them has to give a count.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  std::uint32_t current, best, tokens;
  std::optional<std::string> last_kept;
  std::uint32_t days_kept;
  std::uint64_t words_added;
  std::size_t milestones = 0;
};

// Plays the steps against one folder and returns the answer of the last command. Nothing is
// carried from step to step in memory: each command finds the earlier ones only through the file
// in the folder, as separate calls from the application would.
WritingStatsFile run(const std::filesystem::path& folder, const std::vector<Step>& steps) {
  WritingStatsFile file;
  for (const auto& step : steps) {
    switch (step.kind) {
      case Step::Record: {
        model::DayDelta delta;
        delta.date = step.date;
        delta.words_added = step.words;
        delta.tz = step.tz;
        delta.utc_offset_minutes = step.offset;
        auto result = record_writing_delta(folder, delta);
        EXPECT_TRUE(result) << result.error_text();
        file = *result;
        break;
      }
      case Step::Backfill: {
        model::WritingDay day = new_writing_day(step.date);
        day.words_added = step.words;
        day.active_minutes = 90;  // a backfill keeps no minutes
        auto result = backfill_writing_days(folder, {day}, step.today);
        EXPECT_TRUE(result);
        file = *result;
        break;
      }
      // A repair answers with either the new file or a sentence of refusal. On a refusal the
      // expectation fails and the answer of the step before is kept.
      case Step::Repair: {
        auto result = repair_writing_day(folder, step.date, step.today);
        EXPECT_TRUE(std::holds_alternative<WritingStatsFile>(result));
        if (auto* repaired = std::get_if<WritingStatsFile>(&result)) file = *repaired;
        break;
      }
      // Removing gives back no file, so the state after a reset is read from the folder, where a
      // missing file reads as the defaults.
      case Step::Reset:
        EXPECT_TRUE(remove_writing_stats_file(folder));
        file = load_writing_stats(folder);
        break;
      case Step::Week: {
        // Only the writing days differ from the defaults; the minimums stay as they are, so 150
        // words still keep a day.
        model::WritingStatsSettings settings;
        settings.writing_days = step.week;
        auto result = update_writing_stats_settings(folder, settings, step.today);
        EXPECT_TRUE(result);
        file = *result;
        break;
      }
      case Step::Milestone: {
        // The key comes from tz and the date seen from today, as the milestone step stored them.
        // The label is left empty.
        model::MilestoneRecord reached{step.tz, step.date, false, std::nullopt, std::nullopt};
        if (!step.today.empty()) reached.seen_on = step.today;
        auto result = merge_writing_milestones(folder, {reached}, std::string("2024-01-01"));
        EXPECT_TRUE(result);
        file = *result;
        break;
      }
    }
  }
  return file;
}

TEST(WritingStatsDays, SequencesGiveTheirTotalsStreaksAndMilestones) {
  // Expected values in order: current run, best run, rest tokens, last kept day, days kept, words.
  // Seven kept days earn a token and two is the most held, so 21 days still show 2. In the token
  // row, days 1 to 7 earn one, the 8th spends it and the 9th makes the current run 7 + 1 = 8: the
  // bridged day is not counted and the best run stays 7. In the weekend row, 6 and 7 January 2024
  // are Saturday and Sunday, outside the week given, so both runs reach 6 with no token.
  const std::vector<Sequence> sequences = {
      {"three days across time zones",
       {write("2024-01-01", 150, "Europe/Paris", 60), write("2024-01-02", 200, "America/New_York", -300),
        write("2024-01-03", 120, "Asia/Tokyo", 540)},
       3,
       3,
       0,
       "2024-01-03",
       3,
       470},
      {"a day skipped with no token", run_of(1, 2) + run_of(4, 1), 1, 2, 0, "2024-01-04", 3, 450},
      {"a rest token bridges a skipped day", run_of(1, 7) + run_of(9, 1), 8, 7, 0, "2024-01-09", 8, 1200},
      {"today not yet kept keeps yesterday's run", run_of(1, 2) + std::vector{write("2024-01-03", 50)}, 2, 2,
       0, "2024-01-02", 2, 350},
      {"a missed yesterday with no token ends the run", run_of(1, 2) + std::vector{write("2024-01-04", 50)},
       0, 2, 0, "2024-01-02", 2, 350},
      {"a repaired day joins the run",
       run_of(1, 2) + std::vector{repair("2024-01-03", "2024-01-04"), write("2024-01-04")}, 4, 4, 0,
       "2024-01-04", 4, 450},
      {"backfilled days count for the best run only",
       std::vector{backfill("2024-01-01", "2024-01-04"), backfill("2024-01-02", "2024-01-04"),
                   backfill("2024-01-03", "2024-01-04")} +
           run_of(4, 2),
       2, 5, 0, "2024-01-05", 5, 750},
      {"a backfill never replaces a live day",
       run_of(1, 1) + std::vector{backfill("2024-01-01", "2024-01-01")}, 1, 1, 0, "2024-01-01", 1, 150},
      {"a reset starts anew", run_of(1, 2) + std::vector{reset(), write("2024-01-03")}, 1, 1, 0, "2024-01-03",
       1, 150},
      {"weekends outside the writing week break nothing",
       std::vector{week({1, 2, 3, 4, 5}, "2024-01-01")} + run_of(1, 5) + run_of(8, 1), 6, 6, 0, "2024-01-08",
       6, 900},
      {"fourteen live days earn two tokens", run_of(1, 14), 14, 14, 2, "2024-01-14", 14, 2100},
      {"twenty-one live days still hold two", run_of(1, 21), 21, 21, 2, "2024-01-21", 21, 3150},
      {"today before every stored day", run_of(5, 1) + std::vector{week({}, "2024-01-01")}, 0, 0, 0,
       "2024-01-05", 1, 150},
      {"milestones merge by key and keep no recomputation",
       run_of(1, 1) + std::vector{milestone("first-day", "2024-01-01"),
                                  milestone("first-day", "2024-01-01", "2024-01-02"),
                                  milestone("Not-A-Key", "2024-01-01"), milestone("week", "soon")},
       1, 1, 0, "2024-01-01", 1, 150, 1},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // A new folder for each sequence, because days left by an earlier one would change the totals
    // and runs.
    const auto folder = testing::make_temp_folder();
    const WritingStatsFile file = run(folder, sequence.steps);
    EXPECT_EQ(file.streak.current, sequence.current);
    EXPECT_EQ(file.streak.best, sequence.best);
    EXPECT_EQ(file.streak.rest_tokens, sequence.tokens);
    EXPECT_EQ(file.streak.last_kept_date, sequence.last_kept);
    EXPECT_EQ(file.totals.days_kept, sequence.days_kept);
    EXPECT_EQ(file.totals.words_added, sequence.words_added);
    EXPECT_EQ(file.milestones.size(), sequence.milestones);
    // What the commands answer is what is stored.
    EXPECT_EQ(write_writing_stats_compact(load_writing_stats(folder)), write_writing_stats_compact(file));
    std::filesystem::remove_all(folder);
  }
}

// A delta without a zone adds its words but changes neither zone nor offset. Here the offsets 120
// and -60 come with an empty zone and are passed over, so the Tokyo pair stays although another
// delta follows it, and the words still add up to 4 x 10 = 40.
TEST(WritingStatsDays, TheLatestDeltaWithAZoneNamesTheDaysZone) {
  const auto folder = testing::make_temp_folder();
  const auto file =
      run(folder, {write("2024-03-01", 10, "Europe/Paris", 60), write("2024-03-01", 10, "", 120),
                   write("2024-03-01", 10, "Asia/Tokyo", 540), write("2024-03-01", 10, "", -60)});
  ASSERT_EQ(file.days.size(), 1u);
  EXPECT_EQ(file.days[0].tz, "Asia/Tokyo");
  EXPECT_EQ(file.days[0].utc_offset_minutes, 540);
  EXPECT_EQ(file.days[0].words_added, 40u);
  std::filesystem::remove_all(folder);
}

TEST(WritingStatsDays, MilestoneSeenOnIsSetOnceAndLabelsOfKnownKeysIgnored) {
  const auto folder = testing::make_temp_folder();
  const auto file = run(folder, {milestone("first-day", "2024-01-01", "2024-01-02"),
                                 milestone("first-day", "2024-01-01", "2024-01-05")});
  ASSERT_EQ(file.milestones.size(), 1u);
  // The second merge brings 2024-01-05 for the same key, but the date stored first stays.
  EXPECT_EQ(file.milestones[0].seen_on, "2024-01-02");
  EXPECT_EQ(file.milestones_seeded_on, "2024-01-01");
  EXPECT_TRUE(file.days.empty());
  std::filesystem::remove_all(folder);
}

TEST(CalendarDates, ReadsTheDateForms) {
  const std::int64_t feb5 = *parse_calendar_date("2024-02-05");
  EXPECT_EQ(parse_calendar_date("2024-2-5"), feb5);
  EXPECT_EQ(parse_calendar_date("+2024-01-05"), *parse_calendar_date("2024-01-05"));
  // A day up to 31 is accepted in any month and rolls over into the next. February 2024 has 29
  // days, so the 30th is 1 March; February 2023 has 28, so it is 2 March.
  EXPECT_EQ(parse_calendar_date("2024-02-30"), *parse_calendar_date("2024-03-01"));
  EXPECT_EQ(parse_calendar_date("2023-02-30"), *parse_calendar_date("2023-03-02"));
  // Dates are read as a count of days from 1970-01-01, negative before it.
  EXPECT_EQ(parse_calendar_date("1970-01-01"), 0);
  EXPECT_EQ(parse_calendar_date("1969-12-31"), -1);
  // A leading plus is accepted above, but a leading minus, a space, a sign inside, a trailing dash
  // or a time is not. Month 0 and day 32 are out of range in every month, and the last year does
  // not fit in 64 bits.
  for (const char* not_a_date :
       {"2024-00-10", "2024-01-32", "2024-01-05-", "-2024-01-05", "2024-01-05T10:00", " 2024-01-05", "",
        "2024--05", "2024-+-05", "2024-01", "soon", "99999999999999999999-01-01"})
    EXPECT_FALSE(parse_calendar_date(not_a_date)) << not_a_date;
  // Monday is 1 and Sunday 7; day 0, 1 January 1970, was a Thursday.
  EXPECT_EQ(iso_week_day(0), 4);
  EXPECT_EQ(iso_week_day(*parse_calendar_date("2024-01-01")), 1);
  EXPECT_EQ(format_calendar_date(*parse_calendar_date("2024-1-5")), "2024-01-05");
  EXPECT_EQ(format_calendar_date(*parse_calendar_date("0033-4-3")), "0033-04-03");
}

// 10,000 random days from year 1 to 9999: our text, week day and reading back agree with Python.
TEST(CalendarDates, AgreeWithPythonsDatetimeOnRandomDays) {
  // A fixed seed, so a failure can be repeated with the same library.
  std::mt19937_64 random(20240105);
  // These are also the limits of Python's date type, which raises an error for a day outside them.
  const std::int64_t lowest = -719162, highest = 2932896;  // 0001-01-01 and 9999-12-31
  std::uniform_int_distribution<std::int64_t> pick(lowest, highest);
  std::ostringstream lines;
  for (int i = 0; i < 10000; ++i) {
    const std::int64_t day = pick(random);
    const std::string text = format_calendar_date(day);
    ASSERT_EQ(parse_calendar_date(text), day) << text;
    // The script splits on blanks and expects exactly these three fields in this order.
    lines << day << ' ' << text << ' ' << iso_week_day(day) << '\n';
  }
  const auto folder = testing::make_temp_folder();
  testing::write_text(folder / "days.txt", lines.str());
  // Counts the lines that disagree instead of stopping at the first, and prints that one number.
  const std::string script =
      "import datetime,sys\n"
      "bad=0\n"
      "for line in open(sys.argv[1]):\n"
      "  n,text,wd=line.split()\n"
      "  d=datetime.date(1970,1,1)+datetime.timedelta(days=int(n))\n"
      "  if d.isoformat()!=text or d.isoweekday()!=int(wd): bad+=1\n"
      "print(bad)\n";
  testing::write_text(folder / "check.py", script);
  const std::string command =
      "python3 " + (folder / "check.py").string() + " " + (folder / "days.txt").string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char answer[32] = {};
  // No output at all, as when python3 cannot be started, ends the test here rather than passing as
  // zero mismatches.
  ASSERT_NE(std::fgets(answer, sizeof answer, pipe), nullptr);
  // A script that stops on an exception leaves with a status other than 0.
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(std::string(answer), "0\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::persistence
