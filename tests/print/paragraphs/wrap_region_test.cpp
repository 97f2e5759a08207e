// Which pictures wrap: the side word, and a width share that comes to at most half the text
// block once raised to 10 % and rounded to a whole percent.
#include <gtest/gtest.h>

#include <cmath>

#include "src/export/print/blocks/wrap/wrap_region.hpp"

namespace sorvel::print {
namespace {

TEST(WrapRegion, OnlyANamedSideWithAShareOfAtMostHalfWraps) {
  struct Case {
    const char* wrap;
    std::optional<float> width_pct;
    std::optional<WrapSide> side;
  };
  const Case cases[] = {
      {"left", 40, WrapSide::left},
      {"center", 49.6f, WrapSide::centre},
      {"right", 50.4f, WrapSide::right},  // rounds to 50
      {"right", 50.6f, std::nullopt},     // rounds to 51: a block
      {"left", 3, WrapSide::left},        // raised to 10
      {"left", 150, std::nullopt},
      {"left", INFINITY, std::nullopt},
      {"left", NAN, std::nullopt},
      {"left", std::nullopt, std::nullopt},
      {"centre", 30, std::nullopt},  // not one of the three words
      {nullptr, 30, std::nullopt},
  };
  for (const auto& c : cases) {
    model::ImageNode image;
    if (c.wrap) image.wrap = std::string(c.wrap);
    image.width_pct = c.width_pct;
    EXPECT_EQ(image_wrap_side(image), c.side) << (c.wrap ? c.wrap : "none") << " " << c.width_pct.value_or(-1);
  }
}

}  // namespace
}  // namespace sorvel::print
