/*
 * Resolves lists of column ids against a parsed table and compares the outcome with the expected
 * id and label pairs or the exact refusal text. One test runs a table of cases through a loop,
 * where a null `error` marks a case that must resolve. The other fixes the order of the result and
 * what happens without a usable table. The parsed table is passed by pointer, so it has to stay
 * alive during the call.
 */
#include "src/domain/story_blocks/card_statistics.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

constexpr const char* kMissing = "A card statistic is no longer available.";
constexpr const char* kName = "A card statistic has an invalid name.";
constexpr const char* kNumeric =
    "Only saved numeric properties can be shared as card statistics. Calculations must be reviewed "
    "separately.";

TEST(CardStatistics, ResolveOrRefuseWithTheFirstReason) {
  // A label of 400 characters is still accepted. The case that adds one more x makes it 401 and is
  // refused for its name.
  const std::string long_label(400, 'x');
  struct Case {
    std::vector<std::string> ids;
    std::string columns;  // the `columns` array, or "" for a table without it
    const char* error;    // null when the statistics resolve
  };
  // Ids are judged in the order asked for: with hp badly named and mp absent, {"hp","mp"} gives
  // the name error and {"mp","hp"} the missing one. `archivedOnly` refuses a column only when it
  // is true, so "yes" passes, while `calculation` refuses even when null. Two good columns sharing
  // an id are refused as not numeric, but a bad label on the first of them is reported before
  // that.
  const Case cases[] = {
      {{}, "[]", nullptr},
      {{"hp"}, R"([{"id":"hp","label":" Hit points ","type":"number"}])", nullptr},
      {{"hp"}, R"([{"id":"hp","label":"HP","type":"number","archivedOnly":false}])", nullptr},
      {{"hp"}, R"([{"id":"hp","label":"HP","type":"number","archivedOnly":"yes"}])", nullptr},
      {{"hp"}, R"([{"id":"hp","label":")" + long_label + R"(","type":"number"}])", nullptr},
      {{"hp"}, R"([{"id":"hp","label":")" + long_label + R"(x","type":"number"}])", kName},
      {{"hp"}, R"([{"id":"hp","label":"   ","type":"number"}])", kName},
      {{"hp"}, R"([{"id":"hp","type":"number"}])", kName},
      {{"hp"}, R"([{"id":"hp","label":"HP","type":"Number"}])", kNumeric},
      {{"hp"}, R"([{"id":"hp","label":"HP","type":"number","archivedOnly":true}])", kNumeric},
      {{"hp"}, R"([{"id":"hp","label":"HP","type":"number","calculation":null}])", kNumeric},
      {{"hp"},
       R"([{"id":"hp","label":"HP","type":"number"},{"id":"hp","label":"HP","type":"number"}])",
       kNumeric},
      {{"hp"}, R"([{"id":"hp","label":"","type":"number"},{"id":"hp","label":"HP","type":"number"}])", kName},
      {{"hp", "mp"}, R"([{"id":"hp","label":"","type":"number"}])", kName},
      {{"mp", "hp"}, R"([{"id":"hp","label":"","type":"number"}])", kMissing},
      {{"hp"}, "", kMissing},
  };
  for (const auto& c : cases) {
    // An empty string leaves the `columns` key out altogether, which is a different input from
    // "[]".
    const std::string table = c.columns.empty() ? "{}" : R"({"columns":)" + c.columns + "}";
    const auto value = json::parse(table);
    ASSERT_TRUE(value.ok()) << table;
    const auto result = resolve_card_statistics(c.ids, &value.value());
    // The error pointer picks the branch. The ASSERT lines end the test before a failed result
    // could be read as a value.
    if (c.error) {
      ASSERT_FALSE(result.ok()) << table;
      EXPECT_EQ(result.error(), c.error) << table;
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result->size(), c.ids.size());
    }
  }
}

TEST(CardStatistics, KeepsCardOrderAndLabelsAsStored) {
  const auto table = json::parse(
      R"({"columns":[{"id":"a","label":" Alpha ","type":"number"},{"id":"b","label":"Beta","type":"number"}]})");
  const auto result = resolve_card_statistics({"b", "a"}, &table.value());
  ASSERT_TRUE(result.ok());
  // The table stores a before b, and the request asks for b first, so the result follows the
  // request. The spaces around " Alpha " are kept, although a label of blanks alone is refused.
  const std::vector<std::pair<std::string, std::string>> expected{{"b", "Beta"}, {"a", " Alpha "}};
  EXPECT_EQ(*result, expected);
  EXPECT_EQ(resolve_card_statistics({"a"}, nullptr).error(), kMissing);
  const json::Value not_object(json::Array{});
  EXPECT_EQ(resolve_card_statistics({"a"}, &not_object).error(), kMissing);
}

}  // namespace
}  // namespace sorvel::domain
