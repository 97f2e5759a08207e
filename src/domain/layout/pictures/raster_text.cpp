/*
 * Picks a walker by the picture's leading signature bytes, and the walker copies the file piece by
 * piece into a new string, leaving out the pieces that hold text. The pieces it keeps are copied
 * byte for byte, so the pixels are not encoded again. A walker that meets a structure it cannot
 * follow gives nothing, and the caller then gets the picture back unchanged.
 */
#include "src/domain/layout/pictures/raster_text.hpp"

#include <cstdint>
#include <optional>

namespace sorvel::domain {
namespace {

std::uint32_t big_endian(std::string_view b, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(b[at])) << 24 |
         std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16 |
         std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
}

std::optional<std::string> png_without_text(std::string_view b) {
  std::string out(b.substr(0, 8));
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so a length of 5
    // at offset 33 puts the next chunk at 50. The sum is 64-bit so that a huge length cannot wrap
    // round and pass the check.
    const std::uint64_t next = at + 12 + std::uint64_t(big_endian(b, at));
    if (next > b.size()) return std::nullopt;
    const std::string_view type = b.substr(at + 4, 4);
    if (type != "tEXt" && type != "iTXt" && type != "zTXt") out += b.substr(at, next - at);
    at = static_cast<std::size_t>(next);
  }
  out += b.substr(at);
  return out;
}

std::optional<std::string> jpeg_without_comments(std::string_view b) {
  std::string out(b.substr(0, 2));
  std::size_t at = 2;
  while (at + 1 < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<unsigned char>(b[at + 1]);
    const std::size_t start = at;
    if (marker == 0xFF) {  // a fill byte before the marker
      out += b[at++];
      continue;
    }
    if (marker == 0xD9) {
      out += b.substr(at);
      return out;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      out += b.substr(at, 2);
      at += 2;
      continue;
    }
    if (at + 4 > b.size()) return std::nullopt;
    const std::size_t length =
        std::size_t(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker's, so a length of 16 moves on by 18.
    at += 2 + length;
    if (at > b.size()) return std::nullopt;
    if (marker == 0xDA)  // the scan's coded data runs to the next marker of its own
      while (at + 1 < b.size()) {
        if (static_cast<unsigned char>(b[at]) == 0xFF) {
          const auto next = static_cast<unsigned char>(b[at + 1]);
          // FF 00 stands for a data byte and D0 to D7 are restart markers, so both stay inside the
          // scan.
          if (next != 0x00 && (next < 0xD0 || next > 0xD7)) break;
          ++at;
        }
        ++at;
      }
    if (marker != 0xFE) out += b.substr(start, at - start);
  }
  return std::nullopt;
}

}  // namespace

std::string raster_without_text(std::string_view picture) {
  std::optional<std::string> out;
  if (picture.starts_with("\x89PNG\r\n\x1A\n"))
    out = png_without_text(picture);
  else if (picture.starts_with("\xFF\xD8"))
    out = jpeg_without_comments(picture);
  return out ? std::move(*out) : std::string(picture);
}

}  // namespace sorvel::domain
