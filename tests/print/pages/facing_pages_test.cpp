// The facing-page bottom check on hand-made line logs.
#include <gtest/gtest.h>

#include "src/export/print/checks/facing_pages.hpp"

namespace sorvel::print {
namespace {

// Pages first..last, each with lines every 5 mm from 180 mm down to `bottom[page]` (180 when
// the page is not named), and page `low` starting 11 mm lower than the others.
std::vector<LoggedLine> log_of(std::uint32_t first, std::uint32_t last, std::map<std::uint32_t, float> bottom,
                               std::uint32_t low = 0) {
  std::vector<LoggedLine> log;
  for (std::uint32_t page = first; page <= last; ++page) {
    float top = page == low ? 169 : 180;
    float end = bottom.count(page) ? bottom[page] : 30;
    for (float y = top; y >= end - 0.001f; y -= 5) log.push_back({page, y});
    if (log.back().baseline_mm > end + 0.001f) log.push_back({page, end});
  }
  return log;
}

TEST(FacingPages, SpreadsEndingMoreThanHalfALineApartAreReported) {
  struct Case {
    const char* name;
    std::vector<LoggedLine> log;
    std::vector<FacingMismatch> expected;
  };
  const std::vector<Case> cases = {
      {"one page", log_of(1, 1, {}), {}},
      {"2.4 mm apart is within half a line", log_of(5, 8, {{6, 30}, {7, 32.4f}}), {}},
      {"2.6 mm apart is reported on the even page", log_of(5, 8, {{6, 30}, {7, 27.4f}}), {{6, 2.6f}}},
      {"odd-even pairs are no spread", log_of(5, 8, {{5, 30}, {6, 20}}), {{6, 10}}},
      {"the last spread has no following page", log_of(5, 7, {{6, 30}, {7, 10}}), {}},
      {"a right page that starts low is not judged", log_of(5, 8, {{6, 30}, {7, 14}}, 7), {}},
      {"a following page that starts low is not judged", log_of(5, 8, {{6, 30}, {7, 14}}, 8), {}},
  };
  for (const auto& c : cases) {
    auto found = facing_page_bottom_mismatches(c.log);
    ASSERT_EQ(found.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].left_page, c.expected[i].left_page) << c.name;
      EXPECT_NEAR(found[i].mismatch_mm, c.expected[i].mismatch_mm, 0.01) << c.name;
    }
  }
}

}  // namespace
}  // namespace sorvel::print
