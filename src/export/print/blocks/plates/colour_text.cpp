/*
 * Reads a typed hex colour into red, green and blue fractions, first bringing the short form to
 * six digits so that one loop serves both.
 */
#include "src/export/print/blocks/plates/colour_text.hpp"

#include <string>

#include "json/utf8/digit_values.hpp"

namespace sorvel::print {

std::optional<pdfwriter::RgbColor> parse_color_text(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::string digits;
  // Doubling keeps the full range: "f80" becomes "ff8800", giving 1.0, about 0.533 and 0.
  if (text.size() == 3) {
    for (char c : text) digits.append(2, c);
  } else if (text.size() == 6) {
    digits = text;
  } else {
    return std::nullopt;
  }
  float channels[3];
  for (int i = 0; i < 3; ++i) {
    const int high = json::hex_digit(digits[2 * i]), low = json::hex_digit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  return pdfwriter::RgbColor{channels[0], channels[1], channels[2]};
}

}  // namespace sorvel::print
