// Contrast ratios and the theme's contrast verdict against the WCAG formula computed in Python
// for random colours.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "src/domain/world/theme/theme_checks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::domain {
namespace {

// Reads the script's output as a table, one theme to a line: five colours, six expected ratios,
// then a verdict word. The ratios are taken in nested loop order, background against text, muted
// and accent, then surface against the same three, so reordering either array would compare the
// wrong columns.
TEST(ContrastOracle, SixPairsMatchTheWcagFormula) {
  const std::string oracle = test_support::run_python_script(
      std::string(SORVEL_SOURCE_DIR) + "/tests/world/theme/tools/wcag_contrast.py", "20000 4512");
  ASSERT_FALSE(oracle.empty());
  std::istringstream lines(oracle);
  std::string line;
  int themes = 0, accepted = 0, differing = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // Version, preset and fonts are ones the checks accept and there is no atmosphere, so the
    // verdict rests on the colours.
    model::WorldTheme theme{1, "paper", "serif", "sans", {}, false, std::nullopt};
    model::WorldThemeColors& c = theme.colors;
    fields >> c.background >> c.surface >> c.text >> c.muted >> c.accent;
    const std::string* backs[] = {&c.background, &c.surface};
    const std::string* fores[] = {&c.text, &c.muted, &c.accent};
    for (const std::string* back : backs)
      for (const std::string* fore : fores) {
        double expected = 0;
        fields >> expected;
        const auto got = theme_contrast_ratio(*back, *fore);
        ASSERT_TRUE(got) << line;
        // The tolerance is relative, about 2.1e-11 at a ratio of 21; the first five misses are
        // printed, later ones just counted.
        if (std::abs(*got - expected) > 1e-12 * expected && ++differing <= 5)
          ADD_FAILURE() << *back << " / " << *fore << ": " << *got << " != " << expected;
      }
    std::string verdict;
    fields >> verdict;
    const auto checked = check_world_theme(theme);
    EXPECT_EQ(checked ? "ok" : checked.error(), verdict == "ok" ? "ok" : std::string(kLowContrast)) << line;
    accepted += checked ? 1 : 0;
    ++themes;
  }
  EXPECT_EQ(themes, 20000);
  EXPECT_GT(accepted, 1000);  // both verdicts were judged
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace sorvel::domain
