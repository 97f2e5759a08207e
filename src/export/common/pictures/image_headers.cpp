/*
 * Recognises a picture by its leading bytes and reads its size without decoding it. PNG and GIF
 * keep the size at fixed offsets, while a JPEG is walked segment by segment up to its frame
 * header. The byte helpers check no bounds, so their callers test the length first.
 */
#include "src/export/common/pictures/image_headers.hpp"

namespace sorvel::exporting {
namespace {

std::uint32_t byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(std::string_view b, std::size_t i) { return byte_at(b, i) << 8 | byte_at(b, i + 1); }
std::uint32_t be32(std::string_view b, std::size_t i) { return be16(b, i) << 16 | be16(b, i + 2); }
std::uint32_t le16(std::string_view b, std::size_t i) { return byte_at(b, i) | byte_at(b, i + 1) << 8; }

std::optional<ImageHeader> jpeg_header(std::string_view b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (byte_at(b, at) != 0xFF) return std::nullopt;
    const std::uint32_t marker = byte_at(b, at + 1);
    // Extra 0xFF bytes may pad a marker, so only one byte is skipped.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length field after them.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const std::uint32_t length = be16(b, at + 2);
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie within the frame range but do not start a frame.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      // The frame stores the height before the width, after the length and a precision byte.
      ImageHeader header{"jpeg", be16(b, at + 7), be16(b, at + 5)};
      if (header.width == 0 || header.height == 0) return std::nullopt;
      return header;
    }
    // The length counts itself but not the marker: a segment at 2 with length 16 puts the next
    // marker at 20.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> read_image_header(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
    return ImageHeader{"png", be32(b, 16), be32(b, 20)};
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return ImageHeader{"gif", le16(b, 6), le16(b, 8)};
  if (b.size() >= 4 && byte_at(b, 0) == 0xFF && byte_at(b, 1) == 0xD8) return jpeg_header(b);
  return std::nullopt;
}

}  // namespace sorvel::exporting
