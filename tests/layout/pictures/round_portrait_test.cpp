#include "src/domain/layout/pictures/round_portrait.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

// Each pixel's red is its column, green its row; blue 10, opaque.
RgbaPicture gradient(std::uint32_t width, std::uint32_t height) {
  RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 10;
      p[3] = 255;
    }
  return picture;
}

const std::uint8_t* at(const RgbPicture& p, std::uint32_t x, std::uint32_t y) {
  return &p.pixels[(std::size_t{y} * p.width + x) * 3];
}

TEST(RoundPortrait, CentredSquareCutToACircleOnWhite) {
  RgbaPicture source = gradient(250, 200);
  RgbPicture out = round_portrait_image(source);
  ASSERT_EQ(out.width, 200u);
  ASSERT_EQ(out.height, 200u);
  // Columns 25 to 224 of the source; the centre pixel is the source's own.
  EXPECT_EQ(at(out, 100, 100)[0], 125);
  EXPECT_EQ(at(out, 100, 100)[1], 100);
  for (auto [x, y] : {std::pair{0u, 0u}, {199u, 0u}, {0u, 199u}, {199u, 199u}})
    EXPECT_EQ(std::vector<std::uint8_t>(at(out, x, y), at(out, x, y) + 3),
              (std::vector<std::uint8_t>{255, 255, 255}));
  // On the ring (2.727 pixels wide at side 200) the light grey shows.
  EXPECT_EQ(at(out, 100, 1)[2], 221);
}

TEST(RoundPortrait, TransparentPixelsFlattenOntoWhiteAndSmallSidesKeepAOnePixelRing) {
  RgbaPicture source = gradient(60, 60);
  for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = 0;
  RgbPicture out = round_portrait_image(source);
  EXPECT_EQ(std::vector<std::uint8_t>(at(out, 30, 30), at(out, 30, 30) + 3),
            (std::vector<std::uint8_t>{255, 255, 255}));
  // Ring of one pixel: the pixel just inside the rim is grey, the next one in is white.
  EXPECT_EQ(at(out, 30, 0)[0], 221);
  EXPECT_EQ(at(out, 30, 2)[0], 255);
  EXPECT_TRUE(round_portrait_image(RgbaPicture{}).pixels.empty());
}

}  // namespace
}  // namespace sorvel::domain
