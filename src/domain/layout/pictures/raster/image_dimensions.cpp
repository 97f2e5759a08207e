/*
 * Finds a picture's size without decoding it: at fixed offsets in a PNG, and in a JPEG by stepping
 * from segment to segment until a frame header turns up.
 */
#include "src/domain/layout/pictures/raster/image_dimensions.hpp"

#include <cstddef>
#include <string_view>

namespace sorvel::domain {
namespace {

std::uint32_t be32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::uint32_t be16(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1]));
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_dimensions(std::string_view b) {
  static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  // 24 bytes cover the signature (8), the chunk's length and type (4 + 4), and the width and
  // height (4 + 4).
  if (b.size() >= 24 && b.substr(0, 8) == kPng) {
    if (b.substr(12, 4) != "IHDR") return std::nullopt;
    return std::pair{be32(b, 16), be32(b, 20)};
  }
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
    return std::nullopt;
  std::size_t at = 2;
  do {
    if (at >= b.size() || static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    if (at + 1 >= b.size()) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    // A marker may be preceded by any number of 0xFF fill bytes, so only one byte is skipped and
    // the next is looked at again.
    if (marker == 0xFF) {
      at += 1;
    } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      // These markers stand alone, with no length field after them.
      at += 2;
    } else if (marker == 0xD9) {
      return std::nullopt;
    } else if (marker >= 0xC0 && marker <= 0xC2) {
      // A frame header holds marker (2), length (2), precision (1), height (2) and width (2), so
      // height comes first, at +5, and width at +7.
      if (at + 9 > b.size()) return std::nullopt;
      return std::pair{be16(b, at + 7), be16(b, at + 5)};
    } else {
      if (at + 4 > b.size()) return std::nullopt;
      const std::uint32_t length = be16(b, at + 2);
      // The length counts its own two bytes but not the marker: 16 moves on by 18.
      if (length < 2) return std::nullopt;
      at += 2 + length;
    }
  } while (at + 1 < b.size());
  return std::nullopt;
}

}  // namespace sorvel::domain
