// The Gregorian calendar written as a World calendar, judged by Python's datetime over 100,000
// random day numbers spread across the years -10000 to 10000 and random epoch years.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "src/domain/world/calendar/calendar_math.hpp"
#include "tests/support/command_output.hpp"
#include "tests/world/calendar/calendar_fixtures.hpp"

namespace sorvel::domain {
namespace {

TEST(GregorianOracle, DatesMatchPythonsDatetime) {
  const std::string oracle = test_support::run_python_script(
      std::string(SORVEL_SOURCE_DIR) + "/tests/world/calendar/tools/gregorian_dates.py", "100000 20261219");
  ASSERT_FALSE(oracle.empty());
  std::istringstream lines(oracle);
  std::string line;
  int compared = 0, differing = 0;
  while (std::getline(lines, line)) {
    const auto tab1 = line.find('\t');
    const auto tab2 = line.find('\t', tab1 + 1);
    const std::int64_t epoch = std::stoll(line.substr(0, tab1));
    const std::int64_t day = std::stoll(line.substr(tab1 + 1, tab2 - tab1 - 1));
    const model::WorldCalendar calendar = testing::gregorian(epoch);
    const auto math = prepare_calendar_math(calendar);
    ASSERT_TRUE(math);
    const std::string got = format_calendar_date(*math, day);
    if (got != line.substr(tab2 + 1) && ++differing <= 5)
      ADD_FAILURE() << "epoch " << epoch << " day " << day << ": " << got << " != " << line.substr(tab2 + 1);
    ++compared;
  }
  EXPECT_EQ(compared, 100000);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace sorvel::domain
