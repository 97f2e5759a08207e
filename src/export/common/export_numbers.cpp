/*
 * Bounds float settings and turns floats into text without the locale, since std::to_chars ignores
 * it.
 */
#include "src/export/common/export_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sorvel::exporting {

float kept_within(float value, float low, float high, float fallback) {
  // The finite test comes first because std::clamp would hand a NaN straight back.
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

std::string shortest_float(float value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

}  // namespace sorvel::exporting
