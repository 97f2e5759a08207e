// The avatar cut round on the card's paper: the circle keeps the picture, the corners take the
// paper exactly, and the edge blends over one pixel.
#include "src/export/print/pictures/round_avatar.hpp"

#include <gtest/gtest.h>

namespace sorvel::print {
namespace {

namespace pw = sorvel::pdfwriter;

pw::RgbaImage plain(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  pw::RgbaImage image{width, height, {}};
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    image.rgba.insert(image.rgba.end(), rgba.begin(), rgba.end());
  return image;
}

std::array<int, 3> at(const pw::RgbImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 3;
  return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

TEST(RoundAvatar, TheCircleKeepsThePictureAndTheCornersTakeThePaper) {
  const PaperColour dark{20, 24, 30};
  const auto round = round_avatar(plain(320, 200, {250, 250, 250, 255}), dark);
  ASSERT_EQ(round.width, 160u);
  ASSERT_EQ(round.height, 160u);
  EXPECT_EQ(at(round, 80, 80), (std::array<int, 3>{250, 250, 250}));
  for (auto [x, y] : {std::pair{0u, 0u}, {159u, 0u}, {0u, 159u}, {159u, 159u}})
    EXPECT_EQ(at(round, x, y), (std::array<int, 3>{20, 24, 30})) << x << "," << y;
  // The top pixel of the middle column lies half inside the circle: half picture, half paper.
  const auto edge = at(round, 80, 0);
  EXPECT_NEAR(edge[0], (250 + 20) / 2, 2);

  // A transparent picture is the paper all over; no pixels, no picture.
  const auto clear = round_avatar(plain(40, 40, {200, 0, 0, 0}), dark);
  EXPECT_EQ(at(clear, 80, 80), (std::array<int, 3>{20, 24, 30}));
  EXPECT_EQ(round_avatar(pw::RgbaImage{}, dark).width, 0u);
}

}  // namespace
}  // namespace sorvel::print
