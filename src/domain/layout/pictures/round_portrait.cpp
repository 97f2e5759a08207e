/*
 * Weighs picture, ring and white for each output pixel by its distance from the centre, with
 * smoothstep softening both edges over one pixel, and mixes them into opaque RGB.
 */
#include "src/domain/layout/pictures/round_portrait.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::domain {

namespace {

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return (3 - 2 * t) * t * t;
}

}  // namespace

RgbPicture round_portrait_image(const RgbaPicture& picture) {
  RgbPicture out;
  const std::uint32_t side = std::min(picture.width, picture.height);
  // Fewer bytes than the stated size needs also gives the empty picture, since the loop below
  // indexes the pixels unchecked.
  if (side == 0 || picture.pixels.size() < std::size_t{picture.width} * picture.height * 4) return out;
  const std::uint32_t left = (picture.width - side) / 2;
  const std::uint32_t top = (picture.height - side) / 2;
  const double c = side / 2.0;
  const double outer = c;
  const double ring = std::max(side * 3.0 / 220.0, 1.0);
  const double inner = std::max(outer - ring, 0.0);

  out.width = out.height = side;
  out.pixels.resize(std::size_t{side} * side * 3);
  for (std::uint32_t j = 0; j < side; ++j) {
    for (std::uint32_t i = 0; i < side; ++i) {
      const double d = std::hypot(i + 0.5 - c, j + 0.5 - c);
      const double o = smoothstep(d - (outer - 0.5));
      const double k = smoothstep(d - (inner - 0.5)) * (1 - o);
      // The three weights add up to 1. With side 220, inner is 107; at d = 110, o and k are both
      // 0.5 and p is 0, which gives 221 * 0.5 + 255 * 0.5 = 238.
      const double p = 1 - o - k;
      const std::uint8_t* src = &picture.pixels[((std::size_t{top} + j) * picture.width + left + i) * 4];
      const double a = src[3] / 255.0;
      for (int ch = 0; ch < 3; ++ch) {
        const double v = src[ch] * a + (1 - a) * 255;
        const double value = std::round(v * p + 221 * k + 255 * o);
        out.pixels[(std::size_t{j} * side + i) * 3 + ch] =
            static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
      }
    }
  }
  return out;
}

}  // namespace sorvel::domain
