/*
 * Turns two colour texts into relative luminance and divides the lighter by the darker.
 */
#include "src/domain/layout/colour/contrast.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/style/artwork.hpp"

namespace sorvel::domain {

namespace {

double linear(float component) {
  const double c = component;
  // Undoes the sRGB curve, which is a straight line near black and a power above it.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::string_view text) {
  auto colour = read_colour_text(text);
  if (!colour) return 0;
  return 0.2126 * linear(colour->r) + 0.7152 * linear(colour->g) + 0.0722 * linear(colour->b);
}

}  // namespace

// Max and min make the order of the arguments irrelevant.
float contrast_ratio(std::string_view a, std::string_view b) {
  double la = luminance(a), lb = luminance(b);
  return static_cast<float>((std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05));
}

}  // namespace sorvel::domain
