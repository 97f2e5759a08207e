// Colour texts of map plates and marks: leading "#" signs skipped, then exactly three or six
// hexadecimal digits in either case.
#include <gtest/gtest.h>

#include "src/export/print/blocks/plates/colour_text.hpp"

namespace sorvel::print {
namespace {

TEST(ColourText, ThreeOrSixDigitsAfterAnyHashSigns) {
  for (const char* white : {"#FFF", "##ffffff", "fff"}) {
    const auto colour = parse_color_text(white);
    ASSERT_TRUE(colour) << white;
    EXPECT_FLOAT_EQ(colour->red, 1) << white;
    EXPECT_FLOAT_EQ(colour->green, 1) << white;
    EXPECT_FLOAT_EQ(colour->blue, 1) << white;
  }
  const auto teal = parse_color_text("#0a8");
  ASSERT_TRUE(teal);
  EXPECT_FLOAT_EQ(teal->red, 0);
  EXPECT_FLOAT_EQ(teal->green, 170.0f / 255);
  EXPECT_FLOAT_EQ(teal->blue, 136.0f / 255);
  for (const char* none : {"#12345", "#ggg", "#", "", "#ffff", " #fff", "#fff "})
    EXPECT_FALSE(parse_color_text(none)) << '"' << none << '"';
}

}  // namespace
}  // namespace sorvel::print
