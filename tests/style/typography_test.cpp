// The exporters' reading of a profile's typography.
#include "src/domain/style/typography.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/record.hpp"

namespace sorvel::domain {
namespace {

TEST(TypographyRules, EbookOverride) {
  // The starting values differ from the override's below (size 12 against 10, true against false),
  // so a field that was not applied would show.
  model::TypographySettings t{"Body", "Head",    12, 1.4f, 0, 1.5f, true, model::TextAlignment::justify,
                              0.05f,  "oldstyle"};
  const model::TypographySettings before = t;
  apply_ebook_typography_override(t, model::EbookTypographyOverride{});
  EXPECT_EQ(t, before);
  // An explicit false has to be applied like any other value; treating it as "not given" would
  // leave the flag true.
  auto o = json::read_text<model::EbookTypographyOverride>(
      R"({"baseFontSizePt":10,"dropFirstLineIndentAfterHeading":false})");
  ASSERT_TRUE(o) << o.error();
  apply_ebook_typography_override(t, o.value());
  EXPECT_EQ(t.base_font_size_pt, 10.0f);
  EXPECT_FALSE(t.drop_first_line_indent_after_heading);
  EXPECT_EQ(t.body_font_family, "Body");
  EXPECT_EQ(t.figure_style, "oldstyle");
  // The positional form with a null in each place must equal an override with nothing set, so null
  // means "keep the profile's value", not zero or false.
  auto nulls = json::read_text<model::EbookTypographyOverride>("[null,null,null,null,null,null,null]");
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls.value(), model::EbookTypographyOverride{});
}

TEST(TypographyRules, FiguresSpacingDropCapAndNumbers) {
  EXPECT_EQ(figure_style_features(std::string("tabular-oldstyle")),
            (std::vector<std::string_view>{"tnum", "onum"}));
  // Names match exactly: a capital letter or an extra hyphen gives no features, not a near match.
  EXPECT_TRUE(figure_style_features(std::string("Oldstyle")).empty());
  EXPECT_TRUE(figure_style_features(std::string("old-style")).empty());
  // 0.05f widened to double is about 0.0500000007, so equality with 0.05 needs a rounded result,
  // not a plain cast. Larger and smaller inputs are held to 1.0 and -0.05.
  EXPECT_EQ(small_caps_letter_spacing_em(0.05f), 0.05);
  EXPECT_EQ(small_caps_letter_spacing_em(3.0f), 1.0);
  EXPECT_EQ(small_caps_letter_spacing_em(-1.0f), -0.05);
  // A spacing this close to zero gives no value at all. NaN needs the same answer and compares
  // false with any bound, so limiting the range alone would not catch it.
  EXPECT_FALSE(small_caps_letter_spacing_em(0.0004f));
  EXPECT_FALSE(small_caps_letter_spacing_em(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(drop_cap_line_height(3), 2.5 / 3);
  EXPECT_EQ(drop_cap_top_margin_em("dropped"), 0.08);
  EXPECT_EQ(drop_cap_top_margin_em("Dropped"), 0);
  // The gap is added to the base margin and the sum stops at zero: 2 - 5 gives 0, 2 + 1.5 gives
  // 3.5, and no gap leaves 2.
  EXPECT_EQ(drop_cap_right_margin(2, -5.0f), 0);
  EXPECT_EQ(drop_cap_right_margin(2, 1.5f), 3.5);
  EXPECT_EQ(drop_cap_right_margin(2, std::nullopt), 2);
  EXPECT_EQ(chapter_number_style(std::nullopt), ChapterNumberStyle::label_number);
  // An unknown name, here one with the wrong case, falls back to the same style as no name.
  EXPECT_EQ(chapter_number_style(std::string("Roman")), ChapterNumberStyle::label_number);
  EXPECT_EQ(chapter_number_style(std::string("label_written")), ChapterNumberStyle::label_written);
}

TEST(TypographyRules, RomanLetterValuesReadLowerCaseOnly) {
  for (const auto& [letter, value] :
       {std::pair{'c', 100u}, std::pair{'d', 500u}, std::pair{'i', 1u}, std::pair{'l', 50u},
        std::pair{'m', 1000u}, std::pair{'v', 5u}, std::pair{'x', 10u}})
    EXPECT_EQ(roman_letter_value(letter), value) << letter;
  // Upper-case numerals are refused too, so text has to be lower-cased before its letters are
  // looked up.
  for (char other : {'X', 'I', 'a', '1', ' '}) EXPECT_EQ(roman_letter_value(other), std::nullopt) << other;
  // The caller's subtractive sum: x, i, v read as 14.
  std::int64_t sum = 0;
  const std::string text = "xiv";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Signed 64-bit, because a letter before a larger one is negated below, which would wrap
    // around in the unsigned type.
    const std::int64_t value = *roman_letter_value(text[i]);
    // The last letter has 0 as its successor and so is always added: x gives +10, i before v gives
    // -1, v gives +5.
    const std::int64_t next = i + 1 < text.size() ? *roman_letter_value(text[i + 1]) : 0;
    sum += value < next ? -value : value;
  }
  EXPECT_EQ(sum, 14);
}

TEST(TypographyRules, HeadingRulesByLevel) {
  // The two literals join into one array that mixes positional and keyed rules. The first rule has
  // nine entries and the second ten, so a missing last entry must be accepted.
  auto rules = json::read_text<std::vector<model::HeadingStyleRule>>(
      R"([[1,22,"bold",1.5,0.75,null,true,"justify",null],[2,16,"600",1,0.5,null,null,"center",null,0.1],)"
      R"({"level":1,"fontSizePt":30,"fontWeight":"bold","spacingBeforeEm":1,"spacingAfterEm":1}])");
  ASSERT_TRUE(rules) << rules.error();
  EXPECT_EQ(heading_rule_for_level(rules.value(), 1)->font_size_pt, 22.0f);  // the first of two
  // A level without a rule gives a null pointer, not the nearest level's rule.
  EXPECT_EQ(heading_rule_for_level(rules.value(), 3), nullptr);
  EXPECT_FALSE(heading_alignment(rules.value()[0].text_align));  // "justify" is no alignment
  EXPECT_EQ(heading_alignment(rules.value()[1].text_align), "center");
  // Read from the tenth entry, the one the first rule leaves out.
  EXPECT_EQ(rules.value()[1].tracking_em, 0.1f);
}

}  // namespace
}  // namespace sorvel::domain
