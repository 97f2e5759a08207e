// Two values equal as data: numbers by value whatever their form, everything else as written.
#include <gtest/gtest.h>

#include "json/data_equality.hpp"
#include "json/text.hpp"

namespace sorvel::json {
namespace {

TEST(SameData, NumbersByValueAndNothingElseLoosened) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"11.0", "11", true},
      {"-3.0", "-3", true},
      {"-0.0", "0", true},
      {"1.1e1", "11", true},
      {"0.5", "0.50", true},
      {"11.5", "11", false},
      {"11", "12", false},
      {"-1", "1", false},
      {"18446744073709551615", "18446744073709551615", true},
      // 2^64 as a double is beyond every integer form.
      {"18446744073709551616.0", "18446744073709551615", false},
      // 2^53 + 1 has no double of its own: the nearest double is another number.
      {"9007199254740993", "9007199254740992.0", false},
      {"1", "true", false},
      {"\"1\"", "1", false},
      {"null", "0", false},
      {R"({"a":1.0,"b":[2.0,{"c":-0.0}]})", R"({"b":[2,{"c":0}],"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":null})", false},
      {R"({"a":1})", R"({"b":1})", false},
      {"[1,2]", "[2,1]", false},
      {"[1]", "[1,1]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    auto a = parse(c.a), b = parse(c.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(same_data(*a, *b), c.same);
    EXPECT_EQ(same_data(*b, *a), c.same);
  }
  // A non-negative number held in the signed form is the same number.
  EXPECT_TRUE(same_data(Value::raw_int(7), Value(7u)));
}

}  // namespace
}  // namespace sorvel::json
