/*
 * Checks that version text is parsed strictly and ordered by precedence, each neighbouring pair
 * being compared in both directions and with itself, and that `same_version` goes by exact text.
 */
#include "src/updates/version.hpp"

#include <gtest/gtest.h>

namespace sorvel::updates {
namespace {

TEST(SemanticVersion, ReadsOnlyStrictVersions) {
  for (const char* good : {"0.0.0", "1.45.2", "1.45.2-rc.1", "1.45.2+build.5",
                           "1.0.0-alpha-1.x+20130313144700", "18446744073709551615.0.0"}) {
    EXPECT_TRUE(parse_semantic_version(good)) << good;
  }
  // Each number must fit 64 bits: 18446744073709551615 is accepted above, and one more is refused
  // here.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", " 1.2.3", "1.02.3", "1.2.3-", "1.2.3-01",
                          "1.2.3+", "1.2.3-a..b", "1.2.x", "18446744073709551616.0.0", "1.2.3-ä"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Ascending, each strictly below the next.
  const char* order[] = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
      "1.0.0-rc.1",  "1.0.0",         "1.0.0+build",      "1.0.1",      "1.2.0",        "1.10.0",
      "2.0.0"};
  // In this order numeric identifiers compare as numbers, so beta.2 precedes beta.11, and a build
  // suffix ranks above none.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    const auto a = parse_semantic_version(order[i]);
    const auto b = parse_semantic_version(order[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_LT(compare_versions(*a, *b), 0) << order[i] << " < " << order[i + 1];
    EXPECT_GT(compare_versions(*b, *a), 0);
    EXPECT_EQ(compare_versions(*a, *a), 0);
  }
  EXPECT_TRUE(same_version("1.45.2", "1.45.2"));
  EXPECT_FALSE(same_version("1.45.2", "1.45.2+x"));
  EXPECT_FALSE(same_version("1.45", "1.45.0"));
  // Text that is no version at all still equals itself.
  EXPECT_TRUE(same_version("latest", "latest"));
}

}  // namespace
}  // namespace sorvel::updates
