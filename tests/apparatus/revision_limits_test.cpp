// The writing desk's limits on revision task texts and goal names, in UTF-16 code units.
#include <gtest/gtest.h>

#include "src/domain/routines/revision_limits.hpp"

namespace sorvel::domain {
namespace {

std::string repeat(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(RevisionLimits, CountsUtf16UnitsWithTheSurroundingWhiteSpace) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // above U+FFFF: two units
  struct Case {
    std::string text;
    bool task_passes;
    bool goal_passes;
  };
  const Case cases[] = {
      {repeat("a", 20000), true, false},
      {repeat("a", 20001), false, false},
      {repeat(emoji, 10000), true, false},
      {repeat(emoji, 10001), false, false},
      {" " + repeat("a", 498) + " ", true, true},
      {"  " + repeat("a", 498) + "  ", true, false},
      {"", false, false},
      {" \t\xC2\xA0\xE3\x80\x80", false, false},  // spaces, a no-break space, an ideographic space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(valid_revision_task_text(c.text).has_value(), c.task_passes);
    EXPECT_EQ(valid_revision_goal_name(c.text).has_value(), c.goal_passes);
  }
  EXPECT_EQ(valid_revision_goal_name(std::string(" Draft two ")), std::optional<std::string>(" Draft two "));
  EXPECT_EQ(valid_revision_task_text(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace sorvel::domain
