// A section's declaration that it uses a World system: what the readers take, skip and refuse on
// both roads, and what the writers leave out.
#include "model/feature/system_uses.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

TEST(SystemUses, ReadersFollowTheirTable) {
  testing::run_cases({
      {"the two ids", value_error<SystemUse>, R"({"sectionId":"s","systemId":"y"})", ""},
      {"an unknown key of any value", value_error<SystemUse>,
       R"({"sectionId":"s","systemId":"y","note":[{}]})", ""},
      {"without the system", value_error<SystemUse>, R"({"sectionId":"s"})", "missing field `systemId`"},
      {"without either id", value_error<SystemUse>, R"({"values":{}})", "missing field `sectionId`"},
      {"an amount given as text", value_error<SystemUse>,
       R"({"sectionId":"s","systemId":"y","values":{"mana":"3"}})",
       "invalid type: string \"3\", expected f64"},
      {"a reason given as a number", value_error<SystemUse>,
       R"({"sectionId":"s","systemId":"y","accepted":{"r1":1}})",
       "invalid type: integer `1`, expected a string"},
      {"null amounts", value_error<SystemUse>, R"({"sectionId":"s","systemId":"y","values":null})",
       "invalid type: null, expected a map"},
      {"amounts as a list", value_error<SystemUse>, R"({"sectionId":"s","systemId":"y","values":[]})",
       "invalid type: sequence, expected a map"},
      {"a null section", value_error<SystemUse>, R"({"sectionId":null,"systemId":"y"})",
       "invalid type: null, expected a string"},
      {"two elements", value_error<SystemUse>, R"(["s","y"])", ""},
      {"four elements", value_error<SystemUse>, R"(["s","y",{"mana":1},{"r1":"why"}])", ""},
      {"one element", value_error<SystemUse>, R"(["s"])",
       "invalid length 1, expected struct SystemUse with 4 elements"},
      {"five elements", value_error<SystemUse>, R"(["s","y",{},{},1])",
       "invalid length 5, expected fewer elements in array"},
      {"a number", value_error<SystemUse>, "7", "invalid type: integer `7`, expected struct SystemUse"},
  });
}

TEST(SystemUses, AmountsAreFloatsAndEmptyMapsAreLeftOut) {
  const SystemUse use =
      value_read<SystemUse>(R"({"systemId":"y","sectionId":"s","values":{"b":3,"a":-0.5}})");
  EXPECT_EQ(use.values.at("b"), 3.0);
  EXPECT_EQ(json::write_compact(use), R"({"sectionId":"s","systemId":"y","values":{"a":-0.5,"b":3.0}})");
  EXPECT_EQ(json::write_compact(SystemUse{"s", "y", {}, {}}), R"({"sectionId":"s","systemId":"y"})");
  testing::expect_round_trip(SystemUse{"s", "y", {{"mana", 2.25}}, {{"r1", "the finale"}}});
}

}  // namespace
}  // namespace sorvel::model
