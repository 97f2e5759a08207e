// The writing-statistics settings and the recovery copy's record: defaults, refusals and the
// written form, the same from text and from a parsed value.
#include "model/feature/writing/writing_stats.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/feature/library/cloud_records.hpp"

namespace sorvel::model {
namespace {

// The outcome of both readers: "" when they read the same record, else the text reader's error
// (the value reader's must be the same without its position, or `value_message` when given).
std::string settings_outcome(const std::string& text, WritingStatsSettings* out = nullptr,
                             const std::string& value_message = "") {
  // Both readers get the same JSON, one as text and one as an already parsed value. The input must
  // therefore be valid JSON, as the refusals under test come from the record's shape and not from
  // broken syntax.
  auto from_text = read_writing_stats_settings(text);
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  auto from_value = read_writing_stats_settings(*value);
  EXPECT_EQ(from_text.ok(), from_value.ok()) << text;
  if (!from_text) {
    const std::string expected = value_message.empty()
                                     ? from_text.error().substr(0, from_text.error().rfind(" at line "))
                                     : value_message;
    // An accepted value stands here as "", so a reader that wrongly accepts shows up as a mismatch
    // and its error is not asked for.
    EXPECT_EQ(from_value ? std::string() : from_value.error(), expected) << text;
    return from_text.error();
  }
  // The `&&` keeps a refused value from being dereferenced; the check then simply fails.
  EXPECT_TRUE(from_value && *from_value == *from_text) << text;
  // `out` is written only when the text reader accepts. After a refusal it keeps what the caller
  // had in it.
  if (out) *out = *from_text;
  return "";
}

TEST(WritingStatsSettings, AnEmptyObjectIsEveryDefaultAndIsWrittenWithAllSeventeenKeys) {
  WritingStatsSettings read;
  ASSERT_EQ(settings_outcome("{}", &read), "");
  EXPECT_TRUE(read == default_writing_stats_settings());
  EXPECT_EQ(read.writing_days, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  // The whole string is compared, so key order counts too, and unset optional values must appear
  // as null and not be left out.
  EXPECT_EQ(json::write_compact(read),
            R"({"enabled":true,"coachEnabled":true,"rolloverHour":4,"writingDays":[1,2,3,4,5,6,7],)"
            R"("dailyWordGoal":null,"minWords":100,"minActiveMinutes":10,"countCraftActions":true,)"
            R"("deadlineWords":null,"deadlineDate":null,"remindersEnabled":false,"reminderMinute":1140,)"
            R"("titlesOutsideApp":false,"reminderOfferAnswered":false,"remindersPlannedThrough":null,)"
            R"("remindersPausedOn":null,"statsSyncEnabled":false})");
}

// Reading checks types but not meaning. Hour 30, minute 5000 and a day list with 0, 9 and a
// repeated 3 come back as given, in the given order, and the unknown key is skipped with its
// nested object.
TEST(WritingStatsSettings, ValuesAreReadUncheckedAndRefusalsAreTheReadersOwn) {
  WritingStatsSettings read;
  ASSERT_EQ(settings_outcome(R"({"writingDays":[7,0,3,3,9,1],"minWords":-5,"rolloverHour":30,)"
                             R"("reminderMinute":5000,"dailyWordGoal":null,"unknown":{"a":1}})",
                             &read),
            "");
  EXPECT_EQ(read.writing_days, (std::vector<std::uint32_t>{7, 0, 3, 3, 9, 1}));
  // A negative word minimum is kept, while `minActiveMinutes` refuses -1 in the rows below because
  // it is read as an unsigned number.
  EXPECT_EQ(read.min_words, -5);
  EXPECT_EQ(read.rollover_hour, 30u);
  EXPECT_EQ(read.reminder_minute, 5000u);
  EXPECT_FALSE(read.daily_word_goal.has_value());

  struct Row {
    const char* input;
    const char* message;
    // Left empty when both readers word the refusal alike; set only where they notice the problem
    // in different ways.
    const char* value_message = "";
  };
  // Columns count from 1 and point at the last character read: in `{"enabled":1}` the 1 is
  // character 12. The last row has eighteen elements for seventeen fields. The text reader stops
  // at the extra element, at column 83, while the value reader can see the whole length and names
  // it.
  const Row rows[] = {
      {R"({"writingDays":null})", "invalid type: null, expected a sequence at line 1 column 19"},
      {R"({"minActiveMinutes":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 22"},
      {R"({"enabled":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {R"("on")", "invalid type: string \"on\", expected struct WritingStatsSettings at line 1 column 4"},
      {"[true,true,4,[],null,100,10,true,null,null,false,1140,false,false,null,null,false,1]",
       "trailing characters at line 1 column 83", "invalid length 18, expected fewer elements in array"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(settings_outcome(row.input, nullptr, row.value_message), row.message) << row.input;
  // A key given twice: the text refuses it, a parsed value holds its last value.
  const std::string twice = R"({"minWords":1,"minWords":2})";
  // Column 24 is the closing quote of the second key, so the text reader refuses before it reads
  // the second value. The two readers differ here on purpose, which is why this input does not go
  // through `settings_outcome`.
  EXPECT_EQ(read_writing_stats_settings(twice).error(), "duplicate field `minWords` at line 1 column 24");
  auto from_value = read_writing_stats_settings(*json::parse(twice));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(from_value->min_words, 2u);
}

// An array fills the fields in their written order. Three elements stop just before `writingDays`,
// which then takes its default, while an explicit `[]` in fourth place is kept as an empty list.
TEST(WritingStatsSettings, AShortPositionalFormKeepsTheDefaultWritingDays) {
  WritingStatsSettings read;
  ASSERT_EQ(settings_outcome("[false,true,4]", &read), "");
  EXPECT_FALSE(read.enabled);
  EXPECT_EQ(read.writing_days, default_writing_days());
  ASSERT_EQ(settings_outcome("[true,true,4,[]]", &read), "");
  EXPECT_TRUE(read.writing_days.empty());
}

// Unlike the settings, this record has no defaults. The input keys are in another order than the
// output, which shows that writing follows the record's own order.
TEST(HistoryRecord, EveryKeyIsRequiredAndUnknownKeysAreSkipped) {
  auto read = read_history_record(R"({"created_at":"t","reason":"r","project_id":"p","extra":1})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(json::write_pretty(*read),
            "{\n  \"project_id\": \"p\",\n  \"reason\": \"r\",\n  \"created_at\": \"t\"\n}");
  // The positional form follows the written order: project, reason, creation time.
  EXPECT_TRUE(read_history_record(json::parse(R"(["p","r","t"])").value()).ok());
  struct Row {
    const char* input;
    const char* message;
  };
  // The third row lacks two keys as well, yet the type error is the one reported, since the bad
  // value is met before the missing keys are looked for.
  const Row rows[] = {
      {R"({"project_id":"p","reason":"r"})", "missing field `created_at`"},
      {R"(["p","r"])", "invalid length 2, expected struct HistoryRecord with 3 elements"},
      {R"({"project_id":1})", "invalid type: integer `1`, expected a string"},
      {"7", "invalid type: integer `7`, expected struct HistoryRecord"},
  };
  for (const Row& row : rows) {
    auto value = read_history_record(json::parse(row.input).value());
    EXPECT_EQ(value ? std::string() : value.error(), row.message) << row.input;
    auto text = read_history_record(row.input);
    // The text reader's position is cut off so that one expected message serves both readers. If a
    // message had no position, `rfind` would give `npos` and `substr` would keep it whole.
    EXPECT_EQ(text ? std::string() : text.error().substr(0, text.error().rfind(" at line ")), row.message)
        << row.input;
  }
}

}  // namespace
}  // namespace sorvel::model
