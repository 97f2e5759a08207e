// The writing-statistics readers the commands use: each record by object or by position, the lists
// element by element, and the refusals that name the record's shape.
#include "model/feature/writing/writing_stats_readers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/text.hpp"

namespace sorvel::model {
namespace {

template <class T>
std::string refusal(Result<T> (*read)(const json::Value&), std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  auto read_value = read(*value);
  return read_value ? std::string() : read_value.error();
}

TEST(WritingStatsReaders, RecordsAndListsByObjectOrPosition) {
  struct Case {
    const char* what;
    std::string message;
    std::string expected;
  };
  const Case cases[] = {
      {"empty settings array", refusal(read_writing_settings_argument, "[]"), ""},
      {"settings as text", refusal(read_writing_settings_argument, R"("x")"),
       R"(invalid type: string "x", expected struct WritingStatsSettings)"},
      {"minWords 5.0", refusal(read_writing_settings_from_value, R"({"minWords":5.0})"),
       "invalid type: floating point `5.0`, expected i64"},
      {"delta of its date", refusal(read_day_delta_argument, R"(["2026-01-02"])"), ""},
      {"delta as a number", refusal(read_day_delta_argument, "3"),
       "invalid type: integer `3`, expected struct DayDelta"},
      {"day of 11", refusal(read_writing_days_from_values, R"([["d","",0,1,0,1,0,0,0,{},true]])"), ""},
      {"day of 10", refusal(read_writing_days_from_values, R"([["d","",0,1,0,1,0,0,0,{}]])"),
       "invalid length 10, expected struct WritingDay with 13 elements"},
      {"day without kept",
       refusal(read_writing_days_from_values,
               R"([{"date":"d","wordsAdded":1,"netWords":1,"activeMinutes":0}])"),
       "missing field `kept`"},
      {"a later element refused", refusal(read_milestones_from_values, R"([["m","2026-01-01"],["m"]])"),
       "invalid length 1, expected struct MilestoneRecord with 5 elements"},
      {"milestone of six", refusal(read_milestones_from_values, R"([["m","d",false,null,null,1]])"),
       "invalid length 6, expected fewer elements in array"},
      {"challenge of four", refusal(read_challenges_from_values, R"([["a","b","s","e"]])"),
       "invalid length 4, expected struct Challenge with 5 elements"},
      {"an element that is text", refusal(read_challenges_from_values, R"(["a"])"),
       R"(invalid type: string "a", expected struct Challenge)"},
      {"a list that is an object", refusal(read_writing_days_from_values, "{}"),
       "invalid type: map, expected a sequence"},
      // A key given twice is refused as in the statistics file's text; a project named twice
      // keeps its later count.
      {"settings naming enabled twice",
       refusal(read_writing_settings_argument, R"({"enabled":true,"enabled":false})"),
       "duplicate field `enabled`"},
      {"delta naming wordsAdded twice",
       refusal(read_day_delta_argument, R"({"date":"d","wordsAdded":1,"wordsAdded":2})"),
       "duplicate field `wordsAdded`"},
      {"day naming kept twice",
       refusal(read_writing_days_from_values,
               R"([{"date":"d","wordsAdded":1,"netWords":1,"activeMinutes":0,"kept":true,"kept":false}])"),
       "duplicate field `kept`"},
      {"day naming a project twice",
       refusal(
           read_writing_days_from_values,
           R"([{"date":"d","wordsAdded":1,"netWords":1,"activeMinutes":0,"kept":true,"projects":{"a":1,"a":2}}])"),
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected) << c.what;

  auto days = read_writing_days_from_values(
      *json::parse(R"([["2026-01-02","",0,5,0,5,0,0,0,{},true],{"date":"x","wordsAdded":1,"wordsRemoved":2,)"
                   R"("netWords":-1,"activeMinutes":3,"kept":false,"other":1}])"));
  ASSERT_TRUE(days) << days.error();
  ASSERT_EQ(days->size(), 2u);
  EXPECT_EQ((*days)[0].source, "live");
  EXPECT_EQ((*days)[0].kept_by, "");
  EXPECT_EQ((*days)[1].words_removed, 2u);
  EXPECT_EQ((*days)[1].net_words, -1);
  auto twice = read_writing_days_from_values(*json::parse(
      R"([{"date":"d","wordsAdded":1,"netWords":1,"activeMinutes":0,"kept":true,"projects":{"a":1,"a":2}}])"));
  ASSERT_TRUE(twice) << twice.error();
  EXPECT_EQ((*twice)[0].projects, (std::map<std::string, std::int64_t>{{"a", 2}}));
}

}  // namespace
}  // namespace sorvel::model
