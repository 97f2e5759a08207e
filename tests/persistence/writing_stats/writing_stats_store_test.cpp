// The statistics file's form, the store's handling of missing and damaged files, the repair's
// refusals, and overlapping changes from many threads and two processes.
#include "src/persistence/writing_stats/writing_stats_store.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/writing_stats/writing_stats_rules.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::WritingStatsFile;

// Gives each test its own folder, since gtest builds a new fixture object per test. The stats path
// is made from the folder, so it must be declared after it. The destructor also runs when an
// ASSERT has left the test early.
struct StoreTest : ::testing::Test {
  fs::path folder = testing::make_temp_folder();
  fs::path stats = folder / kWritingStatsFileName;
  ~StoreTest() override { fs::remove_all(folder); }
};

TEST(WritingStatsRecords, DaysAndDeltasReadWithTheirDefaultsAndRefusals) {
  // Unknown keys are passed over whatever they hold, and key names are matched by case: Date is an
  // unknown key here, not a second date.
  auto day = json::read_text<model::WritingDay>(
      R"({"date":"2024-01-05","wordsAdded":3,"netWords":-2,"activeMinutes":0,"kept":false,"mood":{"a":[1]},"Date":"x"})");
  ASSERT_TRUE(day) << day.error();
  EXPECT_EQ(day->source, "live");
  EXPECT_EQ(day->net_words, -2);
  EXPECT_TRUE(day->projects.empty());

  // Eleven of the thirteen elements: only the last two, keptBy and source, may be left off the
  // end. With ten the required kept is missing too, and the message gives the full count of 13.
  auto positional = json::read_text<model::WritingDay>(R"(["2024-01-05","",0,1,0,1,0,0,0,{},true])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->source, "live");
  auto too_short = json::read_text<model::WritingDay>(R"(["2024-01-05","",0,1,0,1,0,0,0,{}])");
  ASSERT_FALSE(too_short);
  EXPECT_NE(too_short.error().find("struct WritingDay with 13 elements"), std::string::npos)
      << too_short.error();

  // In turn: no kept; a negative number for an unsigned count; null where a text is wanted, since
  // the default stands in for an absent key and not for null; and 1.0, which is not taken as a
  // whole number.
  for (const char* refused :
       {R"({"date":"d","wordsAdded":1,"netWords":1,"activeMinutes":0})",
        R"({"date":"d","wordsAdded":-1,"netWords":1,"activeMinutes":0,"kept":true})",
        R"({"date":"d","wordsAdded":1,"netWords":1,"activeMinutes":0,"kept":true,"keptBy":null})",
        R"({"date":"d","wordsAdded":1.0,"netWords":1,"activeMinutes":0,"kept":true})"})
    EXPECT_FALSE(json::read_text<model::WritingDay>(refused)) << refused;
  // Both wordsAdded and kept are absent here; the message has to name wordsAdded.
  auto missing = json::read_text<model::WritingDay>(R"({"date":"d","netWords":1,"activeMinutes":0})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("wordsAdded"), std::string::npos);

  // The date is the only element a delta must have, and a null project is the same as none.
  auto delta = json::read_text<model::DayDelta>(R"(["2024-01-05"])");
  ASSERT_TRUE(delta);
  EXPECT_FALSE(delta->project_id);
  EXPECT_TRUE(json::read_text<model::DayDelta>(R"({"date":"d","projectId":null})"));
  // A plain text in place of the record is refused with the record's name, which tells a caller
  // which argument was wrong.
  auto not_an_object = json::read_value<model::DayDelta>(json::Value(std::string("2024-01-05")));
  ASSERT_FALSE(not_an_object);
  EXPECT_NE(not_an_object.error().find("struct DayDelta"), std::string::npos);
}

TEST(WritingStatsRecords, TheFileReadsWithDefaultsAndWritesEveryKey) {
  // Version and creation time are enough for a file to read. The version is kept as given, 7 here,
  // not replaced by the current one.
  auto file = read_writing_stats_file(R"({"version":7,"createdAt":"then","extra":[1,{"x":2}]})");
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->settings, model::WritingStatsSettings{});
  const std::string pretty = write_writing_stats_pretty(*file);
  EXPECT_EQ(pretty.back(), '}');
  EXPECT_EQ(pretty.find("extra"), std::string::npos);
  // Pins the exact text of the defaults: the order of the keys, and that values that are not set
  // are written as null rather than left out.
  EXPECT_EQ(
      write_writing_stats_compact(*file),
      R"({"version":7,"createdAt":"then","backfilledAt":null,"settings":{"enabled":true,"coachEnabled":true,)"
      R"("rolloverHour":4,"writingDays":[1,2,3,4,5,6,7],"dailyWordGoal":null,"minWords":100,)"
      R"("minActiveMinutes":10,"countCraftActions":true,"deadlineWords":null,"deadlineDate":null,)"
      R"("remindersEnabled":false,"reminderMinute":1140,"titlesOutsideApp":false,)"
      R"("reminderOfferAnswered":false,"remindersPlannedThrough":null,"remindersPausedOn":null,)"
      R"("statsSyncEnabled":false},"days":[],"streak":{"current":0,"best":0,"lastKeptDate":null,)"
      R"("restTokens":0,"lastRepairDate":null},"totals":{"wordsAdded":0,"wordsRemoved":0,)"
      R"("activeMinutes":0,"sessions":0,"daysKept":0},"challenges":[],"milestones":[],)"
      R"("milestonesSeededOn":null})");
  // The pretty and the compact form differ in layout only, so reading one and writing the other
  // must give the same text.
  EXPECT_EQ(write_writing_stats_compact(*read_writing_stats_file(pretty)),
            write_writing_stats_compact(*file));
  EXPECT_TRUE(read_writing_stats_file(R"([1,"then"])"));
  // The streak's fifth element, the last repair date, may be left off; the 2 in fourth place is
  // the rest tokens.
  auto streak = read_writing_stats_file(R"({"version":1,"createdAt":"t","streak":[3,5,null,2]})");
  ASSERT_TRUE(streak);
  EXPECT_EQ(streak->streak.rest_tokens, 2u);
  // Among the damaged texts, 4294967296 is 2 to the power 32, one more than a 32-bit version can
  // hold. A known key given twice is refused, as is null for the days. A streak or totals object
  // may be absent, but once present it needs its required fields. The long array has eleven
  // elements where the file has ten.
  for (
      const char* damaged :
      {"", "[]", "null", R"({"createdAt":"t"})", R"({"version":1.0,"createdAt":"t"})",
       R"({"version":-1,"createdAt":"t"})", R"({"version":4294967296,"createdAt":"t"})",
       R"({"version":1,"createdAt":"t","days":[],"days":[]})",
       R"({"version":1,"createdAt":"t","streak":{"best":5}})", R"({"version":1,"createdAt":"t","days":null})",
       R"([1,"t",null,{},[],{"current":0,"best":0},{"wordsAdded":0,"activeMinutes":0,"sessions":0,"daysKept":0},[],[],null,1])",
       R"({"version":1,"createdAt":"t","totals":{"wordsAdded":0,"activeMinutes":0,"sessions":0}})"})
    EXPECT_FALSE(read_writing_stats_file(damaged)) << damaged;
}

// A repeated key inside the projects is allowed, unlike a repeated field of a record: b is 1 and
// then 9, and 9 is kept. The output has a before b although b came first in the text.
TEST(WritingStatsRecords, ProjectsAreWrittenInKeyOrderAndTheLaterOfARepeatedKeyHolds) {
  auto day = json::read_text<model::WritingDay>(
      R"({"date":"d","wordsAdded":1,"netWords":1,"activeMinutes":0,"kept":true,"projects":{"b":1,"a":-4,"b":9}})");
  ASSERT_TRUE(day) << day.error();
  EXPECT_EQ(json::write_compact(*day),
            R"({"date":"d","tz":"","utcOffsetMinutes":0,"wordsAdded":1,"wordsRemoved":0,"netWords":1,)"
            R"("activeMinutes":0,"craftActions":0,"sessions":0,"projects":{"a":-4,"b":9},"kept":true,)"
            R"("keptBy":"","source":"live"})");
}

// Each case is read twice: from the file's text and from a parsed command argument. An empty
// `error` means the text reads; otherwise the message must contain it (`value_error`, when given,
// for the parsed argument: a too long array is "trailing characters" in text).
template <class T>
void expect_reads(const char* text, const std::string& error, const char* value_error = nullptr) {
  auto from_text = json::read_text<T>(text);
  auto parsed = json::parse(text);
  ASSERT_TRUE(parsed) << text;
  // Starts from the parsed value, the path a command argument takes. Both paths must accept and
  // refuse the same texts and give equal records, even where their messages differ.
  auto from_value = json::read_record<T>(*parsed);
  if (error.empty()) {
    EXPECT_TRUE(from_text) << text << ": " << from_text.error();
    EXPECT_TRUE(from_value) << text << ": " << from_value.error();
    if (from_text && from_value) {
      EXPECT_EQ(*from_text, *from_value) << text;
    }
  } else {
    // A failed ASSERT leaves only this helper, so the caller goes on to its next row. Without it,
    // the lines below would ask a successful result for its error.
    ASSERT_FALSE(from_text) << text;
    ASSERT_FALSE(from_value) << text;
    EXPECT_NE(from_text.error().find(error), std::string::npos) << text << ": " << from_text.error();
    const std::string wanted = value_error ? value_error : error;
    EXPECT_NE(from_value.error().find(wanted), std::string::npos) << text << ": " << from_value.error();
  }
}

TEST(WritingStatsRecords, ChallengesMilestonesAndTotalsReadByTheirRules) {
  // No field of a challenge has a default, so four elements are too few. The target is signed and
  // 64 bits wide: -5 reads, and so does 9223372036854775807, the largest value. With several
  // fields absent, the message names the first of them, id.
  const struct {
    const char* text;
    const char* error;
    const char* value_error = nullptr;
  } challenges[] = {
      {R"({"id":"a","name":"n","start":"s","end":"e","targetWords":-5,"extra":1})", ""},
      {R"(["a","n","s","e",9223372036854775807])", ""},
      {R"({"id":"a","name":"n","start":"s","targetWords":1})", "missing field `end`"},
      {R"({"targetWords":1})", "missing field `id`"},
      {R"(["a","n","s","e"])", "struct Challenge with 5 elements"},
      {R"(["a","n","s","e",1,2])", "trailing characters", "fewer elements in array"},
      {R"({"id":"a","name":"n","start":"s","end":"e","targetWords":2.5})", "invalid"},
      {R"({"id":null,"name":"n","start":"s","end":"e","targetWords":1})", "invalid type"},
  };
  for (const auto& c : challenges) expect_reads<model::Challenge>(c.text, c.error, c.value_error);

  // The key and the date reached are required and the other three may be left off the end, so
  // arrays of two to five elements read while one or six do not.
  const struct {
    const char* text;
    const char* error;
    const char* value_error = nullptr;
  } milestones[] = {
      {R"({"id":"a","reachedOn":"d"})", ""},
      {R"(["a","d"])", ""},
      {R"(["a","d",true])", ""},
      {R"(["a","d",false,null,"l"])", ""},
      {R"(["a"])", "struct MilestoneRecord with 5 elements"},
      {R"(["a","d",false,null,null,1])", "trailing characters", "fewer elements in array"},
      {R"({"reachedOn":"d"})", "missing field `id`"},
      {R"({"id":"a"})", "missing field `reachedOn`"},
      {R"({"id":"a","reachedOn":"d","quiet":"yes"})", "invalid type"},
      {R"({"id":"a","reachedOn":"d","seenOn":3})", "invalid type"},
  };
  for (const auto& c : milestones) expect_reads<model::MilestoneRecord>(c.text, c.error, c.value_error);
  auto bare = json::read_text<model::MilestoneRecord>(R"({"id":"a","reachedOn":"d"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, (model::MilestoneRecord{"a", "d", false, std::nullopt, std::nullopt}));

  // Minutes are wider than 32 bits, so 4294967296 reads. The words removed may be absent from an
  // object and count as 0, but an array cannot skip their place, so four elements are refused.
  const struct {
    const char* text;
    const char* error;
    const char* value_error = nullptr;
  } totals[] = {
      {R"({"wordsAdded":1,"activeMinutes":4294967296,"sessions":0,"daysKept":0})", ""},
      {R"({"wordsAdded":1,"activeMinutes":0,"sessions":0})", "missing field `daysKept`"},
      {R"({"wordsAdded":-1,"activeMinutes":0,"sessions":0,"daysKept":0})", "invalid"},
      {R"([1,2,3,4])", "StatsTotals with 5 elements"},
      {R"([1])", "StatsTotals with 5 elements"},
  };
  for (const auto& c : totals) expect_reads<model::StatsTotals>(c.text, c.error, c.value_error);
  auto sums =
      json::read_text<model::StatsTotals>(R"({"wordsAdded":1,"activeMinutes":0,"sessions":0,"daysKept":0})");
  ASSERT_TRUE(sums);
  EXPECT_EQ(sums->words_removed, 0u);
}

TEST(WritingStatsRules, DeltasSettingsAndChallengesFollowTheirRules) {
  model::WritingDay day = new_writing_day("2024-01-05");
  // A count already at its largest value must stay there: adding 3 would otherwise wrap round to
  // 2.
  day.words_added = UINT64_MAX;
  // Three words added and ten removed give the project 3 - 10 = -7. The offset of 120 comes
  // without a zone, so the day's own offset stays 0.
  model::DayDelta delta{"2024-01-05", "", 120, std::string("book"), 3, 10, 5, 1, true};
  apply_day_delta(day, delta);
  EXPECT_EQ(day.words_added, UINT64_MAX);
  EXPECT_EQ(day.projects.at("book"), -7);
  EXPECT_EQ(day.utc_offset_minutes, 0);
  EXPECT_EQ(day.sessions, 1u);

  model::WritingStatsSettings settings;
  // Days outside 1 to 7 are dropped, repeats merged and the rest sorted, which leaves 1, 3, 7.
  settings.writing_days = {7, 0, 3, 3, 9, 1};
  settings.reminder_minute = 5000;
  settings.reminders_paused_on = "soon";
  settings.deadline_date = "soon";
  const auto normal = normalize_writing_stats_settings(settings);
  EXPECT_EQ(normal.writing_days, (std::vector<std::uint32_t>{1, 3, 7}));
  // 1439 is the last minute of a day, 24 x 60 - 1. Of the two dates that cannot be read, the pause
  // is cleared but the deadline stays as the text given.
  EXPECT_EQ(normal.reminder_minute, 1439u);
  EXPECT_FALSE(normal.reminders_paused_on);
  EXPECT_EQ(normal.deadline_date, "soon");

  // The first two are dropped, for ending before the start and for a start that is no date, so c
  // comes first in the result. Names are cut at 120 characters, not bytes: 120 accented letters
  // take 240 bytes in UTF-8 and stay whole, while 121 plain ones lose one. A negative target
  // becomes 0. Of the 62 challenges that remain, the first 50 are kept.
  std::vector<model::Challenge> given;
  given.push_back({"a", std::string(121, 'x'), "2024-01-02", "2024-01-01", 5});  // ends before it starts
  given.push_back({"b", "soon", "soon", "2024-01-01", 5});
  std::string accented;
  for (int i = 0; i < 120; ++i) accented += "é";
  given.push_back({"c", accented, "2024-01-01", "2024-01-01", -5});
  given.push_back({"d", std::string(121, 'x'), "2024-01-01", "2024-02-01", 50000});
  for (int i = 0; i < 60; ++i) given.push_back({"e", "more", "2024-01-01", "2024-01-31", 1});
  const auto challenges = normalize_challenges(given);
  ASSERT_EQ(challenges.size(), 50u);
  EXPECT_EQ(challenges[0].id, "c");
  EXPECT_EQ(challenges[0].name, accented);
  EXPECT_EQ(challenges[0].target_words, 0);
  EXPECT_EQ(challenges[1].name.size(), 120u);

  // A key may have 80 characters but not 81, and no underscore. A date seen that cannot be read is
  // cleared without losing the milestone.
  model::MilestoneRecord long_key{std::string(80, 'a'), "2024-01-01", false, std::string("soon"),
                                  std::nullopt};
  model::MilestoneRecord too_long{std::string(81, 'a'), "2024-01-01", false, std::nullopt, std::nullopt};
  model::MilestoneRecord underscore{"a_b", "2024-01-01", false, std::nullopt, std::nullopt};
  const auto milestones = normalize_milestones({long_key, too_long, underscore});
  ASSERT_EQ(milestones.size(), 1u);
  EXPECT_FALSE(milestones[0].seen_on);
}

TEST(WritingStatsRules, ABackfillSkipsADateHeldLiveEvenBehindAnEarlierCopy) {
  // A file may hold one date twice; the live copy after a backfilled one still wins.
  WritingStatsFile file = default_writing_stats_file();
  model::WritingDay earlier = new_writing_day("2024-01-05");
  earlier.source = "backfill";
  earlier.words_added = 1;
  model::WritingDay live = new_writing_day("2024-01-05");
  live.words_added = 300;
  file.days = {earlier, live};
  model::WritingDay given = new_writing_day("2024-01-05");
  given.words_added = 9;
  // The merge must look at all copies of the date. If it stopped at the first, a backfilled one,
  // it would put 9 in place of 1 there.
  merge_backfilled_days(file, {given});
  ASSERT_EQ(file.days.size(), 2u);
  EXPECT_EQ(file.days[0].words_added, 1u);
  EXPECT_EQ(file.days[1].words_added, 300u);
  // The backfill is marked as done even though it changed no day.
  EXPECT_TRUE(file.backfilled_at);
}

TEST(WritingStatsRules, AFullMilestoneListTakesNoNewKeyButStillFillsSeenOn) {
  WritingStatsFile file = default_writing_stats_file();
  // 500 is the most milestones a file holds, so the list is full before the merge.
  for (int i = 0; i < 500; ++i)
    file.milestones.push_back({"m" + std::to_string(i), "2024-01-01", false, std::nullopt, std::nullopt});
  const model::MilestoneRecord known{"m7", "2030-05-05", true, std::string("2024-02-02"), std::string("new")};
  const model::MilestoneRecord fresh{"fresh", "2024-01-01", false, std::nullopt, std::nullopt};
  const model::MilestoneRecord word_date{"words", "soon", false, std::nullopt, std::nullopt};
  // The known key only gains its date seen: the stored date reached, the quiet flag and the empty
  // label stay as they were. A seeding date that cannot be read is not stored.
  merge_milestones(file, {fresh, known, word_date}, std::string("not a day"));
  ASSERT_EQ(file.milestones.size(), 500u);
  EXPECT_EQ(file.milestones[7],
            (model::MilestoneRecord{"m7", "2024-01-01", false, std::string("2024-02-02"), std::nullopt}));
  EXPECT_FALSE(file.milestones_seeded_on);

  // With room again the fresh key goes in, 10 + 1 = 11, while the one whose date is a word is
  // still refused.
  file.milestones.resize(10);
  merge_milestones(file, {fresh, word_date}, std::string("2024-03-01"));
  // The seeding date is set once: the later April date does not replace March, and an empty list
  // of milestones is a valid call.
  merge_milestones(file, {}, std::string("2024-04-01"));
  EXPECT_EQ(file.milestones.size(), 11u);
  EXPECT_EQ(file.milestones.back().id, "fresh");
  EXPECT_EQ(file.milestones_seeded_on, "2024-03-01");
}

TEST(WritingStatsRules, RaisingTheMinimumJudgesPastDaysAgainButRepairsStay) {
  WritingStatsFile file = default_writing_stats_file();
  for (const char* date : {"2024-01-02", "2024-01-01", "2024-01-03"}) {
    // The reference points into the list of days, which may move when a day is added, so it is
    // used only until the next call.
    auto& day = writing_day_for_date(file.days, date);
    day.words_added = day.net_words = 150;
  }
  // Index 2 is 2024-01-03 both here and after the recomputation has sorted the days by date.
  file.days[2].kept_by = "repair";
  recompute_writing_stats(file, "2024-01-03");
  EXPECT_EQ(file.days[0].date, "2024-01-01");
  EXPECT_EQ(file.streak.current, 3u);
  // The days hold 150 words and no minutes, so with both minimums at 1000 none of them is kept by
  // its own work. Only the repaired third day is left, which gives one day kept and a run of 1.
  file.settings.min_words = 1000;
  file.settings.min_active_minutes = 1000;
  recompute_writing_stats(file, "2024-01-03");
  EXPECT_EQ(file.totals.days_kept, 1u);
  EXPECT_EQ(file.days[2].kept_by, "repair");
  EXPECT_EQ(file.streak.current, 1u);
}

TEST_F(StoreTest, ReadingWritesNothingAndADamagedFileIsSetAside) {
  (void)load_writing_stats(folder);
  EXPECT_TRUE(testing::folder_names(folder).empty());

  // A file that is not JSON is moved aside, not copied: the folder then holds the set-aside file
  // alone, and the reader gets the defaults.
  testing::write_text(stats, "{not json");
  EXPECT_EQ(load_writing_stats(folder).version, 1u);
  EXPECT_EQ(testing::folder_names(folder), std::vector<std::string>{kWritingStatsCorruptName});
  EXPECT_EQ(testing::read_text(folder / kWritingStatsCorruptName), "{not json");

  // Valid JSON that is not a statistics record counts as damaged too, and its copy replaces the
  // one set aside before.
  testing::write_text(stats, "[]");
  (void)load_writing_stats(folder);
  EXPECT_EQ(testing::read_text(folder / kWritingStatsCorruptName), "[]");

  // Not UTF-8: a read moves nothing; the next save sets the file aside before it writes, so the
  // author's numbers are never written over.
  const std::string not_utf8 = "\xff\xfe";
  testing::write_text(stats, not_utf8);
  EXPECT_EQ(load_writing_stats(folder).version, 1u);
  EXPECT_EQ(testing::read_text(stats), not_utf8);
  EXPECT_EQ(testing::read_text(folder / kWritingStatsCorruptName), "[]");
  // Merging nothing is still a save, which makes it the smallest change that sets the unreadable
  // file aside.
  ASSERT_TRUE(merge_writing_milestones(folder, {}, std::nullopt));
  EXPECT_EQ(testing::read_text(folder / kWritingStatsCorruptName), not_utf8);
  EXPECT_EQ(load_writing_stats(folder).version, 1u);
  EXPECT_TRUE(read_writing_stats_file(testing::read_text(stats)));
}

// A file of any size reads as its record; none is taken for unreadable because it grew.
TEST_F(StoreTest, ALargeFileReadsAsItsRecord) {
  model::WritingStatsFile kept = load_writing_stats(folder);
  // A creation time that new defaults would not have, so the checks below can tell the stored
  // record from a fresh one.
  kept.created_at = "2020-01-01T00:00:00+00:00";
  std::string text = write_writing_stats_pretty(kept);
  // Spaces after the closing brace are legal JSON, so the text goes one byte past the cap without
  // changing the record.
  text.resize(size_cap(FileKind::Record) + 1, ' ');
  testing::write_text(stats, text);
  EXPECT_EQ(load_writing_stats(folder).created_at, kept.created_at);
  auto saved = merge_writing_milestones(folder, {}, std::nullopt);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->created_at, kept.created_at);
  // Neither the read nor the save has taken the large file for a damaged one.
  EXPECT_FALSE(fs::exists(folder / kWritingStatsCorruptName));
}

TEST_F(StoreTest, IgnoredDeltasAndResetsLeaveTheFolderAsItWas) {
  // There is no month 13. Such a delta is ignored, yet the call still succeeds, so a caller cannot
  // tell from the result that nothing was stored.
  model::DayDelta bad_date{"2024-13-01", "", 0, std::nullopt, 500, 0, 0, 0, false};
  ASSERT_TRUE(record_writing_delta(folder, bad_date));
  EXPECT_FALSE(fs::exists(stats));

  model::WritingStatsSettings off;
  off.enabled = false;
  ASSERT_TRUE(update_writing_stats_settings(folder, off, "2024-01-01"));
  const std::string stored = testing::read_text(stats);
  model::DayDelta good{"2024-01-01", "", 0, std::nullopt, 500, 0, 0, 0, false};
  // With the statistics turned off a good delta is dropped as well. The answer is the file as it
  // stands, and its text on disk stays the same.
  auto unchanged = record_writing_delta(folder, good);
  ASSERT_TRUE(unchanged);
  EXPECT_TRUE(unchanged->days.empty());
  EXPECT_EQ(testing::read_text(stats), stored);

  testing::write_text(folder / kWritingStatsCorruptName, "old");
  // The second call finds no file and still succeeds. The damaged copy set aside earlier is not
  // part of a reset.
  ASSERT_TRUE(remove_writing_stats_file(folder));
  ASSERT_TRUE(remove_writing_stats_file(folder));
  EXPECT_FALSE(fs::exists(stats));
  EXPECT_EQ(testing::read_text(folder / kWritingStatsCorruptName), "old");

  // Neither makes a folder that is not there yet: only a save does.
  const fs::path absent = folder / "absent";
  ASSERT_TRUE(record_writing_delta(absent, bad_date));
  ASSERT_TRUE(remove_writing_stats_file(absent));
  // The date is five days back, so this is a refusal and nothing is saved.
  ASSERT_TRUE(std::holds_alternative<std::string>(repair_writing_day(absent, "2024-01-05", "2024-01-10")));
  EXPECT_FALSE(fs::exists(absent));
}

TEST_F(StoreTest, TheFirstSaveCreatesTheFolder) {
  // Two levels are missing, so the save has to make the parents as well.
  const fs::path deeper = folder / "a" / "b";
  model::DayDelta delta{"2024-01-01", "", 0, std::nullopt, 500, 0, 0, 0, false};
  ASSERT_TRUE(record_writing_delta(deeper, delta));
  EXPECT_TRUE(fs::exists(deeper / kWritingStatsFileName));
}

TEST_F(StoreTest, RepairRefusesWithItsSentencesAndWritesNothing) {
  model::WritingStatsSettings weekdays;
  weekdays.writing_days = {1, 2, 3, 4, 5};
  ASSERT_TRUE(update_writing_stats_settings(folder, weekdays, "2024-01-01"));
  const std::string before = testing::read_text(stats);
  // 7 January 2024 is a Sunday three days back, so it is both too far away and outside the week;
  // the distance is the reason given. The 13th is a Saturday only one day back, which leaves the
  // writing week as the reason.
  const struct {
    const char *date, *today, *refusal;
  } refusals[] = {
      {"", "2024-01-10", "That date is not a day I can read."},
      {"2024-01-10", "soon", "That date is not a day I can read."},
      {"2024-01-11", "2024-01-10", "That day has not happened yet."},
      {"2024-01-07", "2024-01-10", "That day is too far back to mark now."},
      {"2024-01-13", "2024-01-14", "That day is outside your writing week, so it never broke the chain."},
  };
  for (const auto& c : refusals) {
    auto result = repair_writing_day(folder, c.date, c.today);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.date;
    EXPECT_EQ(std::get<std::string>(result), c.refusal);
  }
  EXPECT_EQ(testing::read_text(stats), before);

  // Today and two days back are accepted; a second repair waits 14 days.
  ASSERT_TRUE(
      std::holds_alternative<WritingStatsFile>(repair_writing_day(folder, "2024-01-08", "2024-01-10")));
  // The wait counts from the day the repair was made, the 10th, not from the day it marked, the
  // 8th. The 23rd is 13 days after the 10th and is refused, while the 24th is 14 days after and is
  // accepted.
  auto soon = repair_writing_day(folder, "2024-01-23", "2024-01-23");
  ASSERT_TRUE(std::holds_alternative<std::string>(soon));
  EXPECT_EQ(std::get<std::string>(soon), "You have already used a repair recently.");
  auto later = repair_writing_day(folder, "2024-01-24", "2024-01-24");
  ASSERT_TRUE(std::holds_alternative<WritingStatsFile>(later));
  const auto& file = std::get<WritingStatsFile>(later);
  EXPECT_EQ(file.streak.last_repair_date, "2024-01-24");
  EXPECT_EQ(file.days.back().kept_by, "repair");
  // A repair changes what keeps the day, not where the day came from.
  EXPECT_EQ(file.days.back().source, "live");
}

// Overlapping commands must not lose each other's words: 200 deltas from threads of this
// process, then 100 more from each of two processes at once.
TEST_F(StoreTest, OverlappingRecordsKeepEveryWord) {
  // Each thread has its own number of words, 1 to 200, split over two dates. A lost update
  // therefore shows in the total, which must be 200 x 201 / 2 = 20100.
  std::vector<std::thread> threads;
  for (int i = 0; i < 200; ++i)
    threads.emplace_back([this, i] {
      model::DayDelta delta{i % 2 ? "2024-01-01" : "2024-01-02",
                            "",
                            0,
                            std::nullopt,
                            static_cast<std::uint64_t>(i + 1),
                            0,
                            0,
                            0,
                            false};
      EXPECT_TRUE(record_writing_delta(folder, delta));
    });
  // All threads must have ended before the file is read. It also means that the processes below
  // are forked while none of these threads is running, so a child cannot inherit a lock that one
  // of them held.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(load_writing_stats(folder).totals.words_added, 200u * 201u / 2);

  pid_t children[2];
  // Both children are started before either is waited for; otherwise their writes would not
  // overlap.
  for (auto& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit and never return from the test: the fixture's destructor
    // would remove the folder while the other child is still writing to it.
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < 100; ++i) {
        model::DayDelta delta{"2024-01-03", "", 0, std::nullopt, 7, 0, 0, 0, false};
        // The call stands before the earlier result, so a failed record does not stop the later
        // ones from being tried.
        ok = record_writing_delta(folder, delta).ok() && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  // The parent has to wait for both before it reads the total. A status of 0 tells that a child
  // had all its 100 records accepted.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The children add 2 x 100 x 7 = 1400 words, which makes 21500 in all.
  EXPECT_EQ(load_writing_stats(folder).totals.words_added, 200u * 201u / 2 + 2 * 100 * 7);
}

}  // namespace
}  // namespace sorvel::persistence
