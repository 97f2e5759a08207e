#include "src/fonts/faces/font_names.hpp"

#include <gtest/gtest.h>

namespace sorvel::fonts {
namespace {

TEST(FontNames, NormalisedFamilyKeepsLettersAndDigitsOfAnyScript) {
  EXPECT_EQ(normalize_font_family("Noto Sans"), "notosans");
  EXPECT_EQ(normalize_font_family("Source Serif 4"), "sourceserif4");
  EXPECT_EQ(normalize_font_family(" EB-Garamond_12! "), "ebgaramond12");
  EXPECT_EQ(normalize_font_family("Ἀθήνα Ⅻ"), "ἀθήναⅻ");
  EXPECT_EQ(normalize_font_family(""), "");
}

TEST(FontNames, SansFamiliesByPrefixOrEnding) {
  struct Case {
    const char* family;
    bool sans;
  } cases[] = {{"Inter", true},
               {"Open Sans", true},
               {"Noto Sans Devanagari", false},
               {"Work Sans", true},
               {"Helvetica Neue", true},
               {"PT Sans", true},
               {"Gelasio", false},
               {"Noto Serif", false},
               {"EB Garamond", false},
               {"Sans Forgetica X", false},
               {"Fira Sans", true},
               {"sans-serif", true}};
  for (const Case& c : cases) EXPECT_EQ(is_sans_family(c.family), c.sans) << c.family;
}

TEST(FontNames, CacheKeyIgnoresCaseAndOuterBlanks) {
  EXPECT_EQ(font_cache_key("  Lora "), font_cache_key("lora"));
  EXPECT_NE(font_cache_key("Lora"), font_cache_key("Lora 2"));
}

TEST(FontNames, CssFontFamilyValues) {
  struct Case {
    const char* family;
    const char* fallback;
    const char* css;
  } cases[] = {
      {"  Gelasio ", "serif", "'Gelasio', serif"},
      {"Author's Hand", "cursive", "'Author\\'s Hand', cursive"},
      {"monospace", "serif", "monospace"},
      {"Monospace", "serif", "'Monospace', serif"},
      {"", "sans-serif", "sans-serif"},
      {"ui-monospace", "serif", "'ui-monospace', serif"},
      // A backslash or a line end cannot leave the string open and swallow the next declaration.
      {"Back\\", "serif", "'Back\\5c ', serif"},
      {"Two\nLines", "serif", "'Two\\a Lines', serif"},
  };
  for (const Case& c : cases) EXPECT_EQ(css_font_family_value(c.family, c.fallback), c.css) << c.family;
}

TEST(FontNames, FigureStylesMatchExactly) {
  struct Case {
    std::optional<std::string> setting;
    unsigned flags;
    const char* css;
  } cases[] = {
      {"lining", 4, "font-feature-settings: \"lnum\";"},
      {"tabular", 8, "font-feature-settings: \"tnum\";"},
      {"oldstyle", 2, "font-feature-settings: \"onum\";"},
      {"tabular-oldstyle", 10, "font-feature-settings: \"tnum\", \"onum\";"},
      {"Tabular", 0, ""},
      {" lining", 0, ""},
      {std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(figure_style_feature_flags(c.setting), c.flags);
    EXPECT_EQ(figure_style_css(figure_style_name(c.setting)), c.css);
  }
}

}  // namespace
}  // namespace sorvel::fonts
