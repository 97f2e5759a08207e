// Month seasons and weather overrides of the story atlas, read from parsed values and written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/world/calendar/season_records.hpp"

namespace sorvel::model {
namespace {

// Read is the reader under test, passed as a template argument. The answer is its error text, or
// an empty string when it accepts the value, so the tables below list "" for accepted input.
template <auto Read>
std::string error_of(const std::string& text) {
  auto value = json::parse(text);
  // Every text must be well-formed JSON, so that a refusal comes from the reader and not from the
  // parser.
  EXPECT_TRUE(value.ok()) << text;
  auto read = Read(value.value());
  return read ? std::string() : read.error();
}

TEST(StorySeasons, ReadingRules) {
  // A season may be a plain string or an object whose one key is the name and whose value is null.
  // Names match by exact letter case, and the array form gives the fields in order, month first.
  const std::vector<std::pair<std::string, std::string>> seasons = {
      {R"({"month":"Any name","season":"winter"})", ""},
      {R"({"month":"Frost","season":{"winter":null}})", ""},
      {R"({"month":"Frost","season":"Winter"})",
       "unknown variant `Winter`, expected one of `spring`, `summer`, `autumn`, `winter`"},
      {R"({"month":"Frost","season":"fall"})",
       "unknown variant `fall`, expected one of `spring`, `summer`, `autumn`, `winter`"},
      {R"({"month":"Frost","season":"winter","note":""})",
       "unknown field `note`, expected `month` or `season`"},
      {R"({"month":"Frost"})", "missing field `season`"},
      {R"(["Frost","autumn"])", ""},
      {R"(["Frost"])", "invalid length 1, expected struct MonthSeason with 2 elements"},
      {R"(["Frost","autumn",1])", "invalid length 3, expected fewer elements in array"},
      {R"("Frost")", "invalid type: string \"Frost\", expected struct MonthSeason"},
  };
  for (const auto& [text, error] : seasons)
    EXPECT_EQ(error_of<deserialize_month_season_value>(text), error) << text;

  // 1.0 is refused though it is whole, since a day must be written as an integer.
  // 9223372036854775808 is 2^63, one past the highest 64-bit day, and gives a value error, not a
  // type error.
  const std::vector<std::pair<std::string, std::string>> weather = {
      {R"({"map":"m","place":"","day":-3,"kind":"rain"})", ""},
      {R"({"map":"m","place":"p","day":1.0,"kind":"rain"})",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"map":"m","place":"p","day":9223372036854775808,"kind":"rain"})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"place":"p","day":1})", "missing field `map`"},
      {R"({"map":"m","place":"p","day":1,"kind":{"snow":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"map":"m","place":"p","day":1,"kind":{}})", "invalid value: map, expected map with a single key"},
      {R"({"map":"m","place":"p","day":1,"kind":2})", "invalid type: integer `2`, expected string or map"},
      {R"({"map":"m","place":"p","day":1,"kind":"snow","at":0})",
       "unknown field `at`, expected one of `map`, `place`, `day`, `kind`"},
      {R"(["m","p",1])", "invalid length 3, expected struct WeatherOverride with 4 elements"},
  };
  for (const auto& [text, error] : weather)
    EXPECT_EQ(error_of<deserialize_weather_override_value>(text), error) << text;

  // The first two entries share map, place and day and differ only in kind. The error names the
  // third entry's missing place, which shows that reading got past the doubled pair.
  EXPECT_EQ(
      error_of<read_weather_overrides_value>(
          R"([{"map":"m","place":"","day":1,"kind":"rain"},{"map":"m","place":"","day":1,"kind":"snow"},{"map":"m"}])"),
      "missing field `place`");
  EXPECT_EQ(error_of<read_weather_overrides_value>("null"), "invalid type: null, expected a sequence");
}

TEST(StorySeasons, WrittenForms) {
  const WeatherOverride storm{"m", "harbour", -3, Weather::storm};
  EXPECT_EQ(write_weather_override_compact(storm),
            R"({"map":"m","place":"harbour","day":-3,"kind":"storm"})");
  // The value form orders its keys by name, so day comes first; the compact text above keeps the
  // record's own order. For a month season both orders are the same.
  EXPECT_EQ(json::write_compact(write_weather_override_value(storm)),
            R"({"day":-3,"kind":"storm","map":"m","place":"harbour"})");
  const MonthSeason frost{"Frost", Season::winter};
  EXPECT_EQ(write_month_season_compact(frost), R"({"month":"Frost","season":"winter"})");
  EXPECT_EQ(write_month_season_pretty(frost), "{\n  \"month\": \"Frost\",\n  \"season\": \"winter\"\n}");
  EXPECT_EQ(json::write_compact(write_month_season_value(frost)), R"({"month":"Frost","season":"winter"})");
  EXPECT_EQ(write_weather_override_pretty(storm),
            "{\n  \"map\": \"m\",\n  \"place\": \"harbour\",\n  \"day\": -3,\n  \"kind\": \"storm\"\n}");
  auto both = read_weather_overrides_value(
      json::parse(
          R"([{"map":"m","place":"","day":1,"kind":"rain"},{"map":"m","place":"","day":1,"kind":"snow"}])")
          .value());
  ASSERT_TRUE(both);
  // Both entries stay, in the order read: nothing merges them or lets the later one win.
  EXPECT_EQ(both.value().size(), 2u);
  EXPECT_EQ(both.value()[1].kind, Weather::snow);
}

}  // namespace
}  // namespace sorvel::model
