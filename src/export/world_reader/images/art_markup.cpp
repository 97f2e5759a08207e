/*
 * Writes a double as plain decimal text for markup, with 0 standing in for NaN and the infinities.
 */
#include "src/export/world_reader/images/art_markup.hpp"

#include <charconv>
#include <cmath>

#include "src/export/world_reader/pages/reader_text.hpp"

namespace sorvel::exporting::world_reader::art {

std::string number(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";  // negative zero too
  // Roomy enough for the longest fixed form, under 350 characters for the smallest doubles, so the
  // error code is not looked at.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace sorvel::exporting::world_reader::art
