/*
 * Cuts a picture to a circle by blending each framed pixel with the paper twice, by its own alpha
 * and then by how much of it lies inside the circle.
 */
#include "src/export/print/pictures/round_avatar.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/pictures/raster/lanczos.hpp"

namespace sorvel::print {

namespace pw = sorvel::pdfwriter;

pw::RgbImage round_avatar(const pw::RgbaImage& picture, PaperColour paper) {
  // A pixel buffer shorter than the stated size is treated as no picture, since the framing reads
  // four bytes a pixel.
  if (picture.width == 0 || picture.height == 0 ||
      picture.rgba.size() < std::size_t{picture.width} * picture.height * 4)
    return {};
  const domain::RgbaPicture framed =
      domain::fill_frame({picture.width, picture.height, picture.rgba}, kAvatarPixels, kAvatarPixels);
  pw::RgbImage round{kAvatarPixels, kAvatarPixels,
                     std::vector<std::uint8_t>(std::size_t{kAvatarPixels} * kAvatarPixels * 3)};
  const double centre = kAvatarPixels / 2.0;
  for (std::uint32_t y = 0; y < kAvatarPixels; ++y) {
    for (std::uint32_t x = 0; x < kAvatarPixels; ++x) {
      const std::size_t at = std::size_t{y} * kAvatarPixels + x;
      const std::uint8_t* in = framed.pixels.data() + at * 4;
      // Distances run from pixel centres: pixel (0, 79) lies about 79.5 from the centre at 80, so
      // it counts about half.
      const double inside = std::clamp(centre - std::hypot(x + 0.5 - centre, y + 0.5 - centre), 0.0, 1.0);
      const double alpha = in[3] / 255.0;
      for (int c = 0; c < 3; ++c) {
        const double flat = alpha * in[c] + (1 - alpha) * paper[c];
        round.rgb[at * 3 + c] = static_cast<std::uint8_t>(
            std::clamp(std::round(inside * flat + (1 - inside) * paper[c]), 0.0, 255.0));
      }
    }
  }
  return round;
}

}  // namespace sorvel::print
