#include "src/domain/layout/pictures/raster/raster_end.hpp"

#include <cstdint>
#include <optional>

namespace sorvel::domain {
namespace {

std::uint32_t big_endian(std::string_view b, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(b[at])) << 24 |
         std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16 |
         std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
}

std::uint32_t little_endian(std::string_view b, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(b[at])) |
         std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8 |
         std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 16 |
         std::uint32_t(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Past the IEND chunk and its check sum.
std::optional<std::size_t> png_end(std::string_view b) {
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::uint64_t length = big_endian(b, at);
    const std::uint64_t next = at + 12 + length;
    if (next > b.size()) return std::nullopt;
    if (b.substr(at + 4, 4) == "IEND") return static_cast<std::size_t>(next);
    at = static_cast<std::size_t>(next);
  }
  return std::nullopt;
}

// Sub-blocks, each a size and its bytes, closed by an empty one.
std::optional<std::size_t> after_sub_blocks(std::string_view b, std::size_t at) {
  while (at < b.size()) {
    const auto size = static_cast<unsigned char>(b[at]);
    ++at;
    if (size == 0) return at;
    at += size;
  }
  return std::nullopt;
}

std::size_t colour_table(unsigned char packed) { return packed & 0x80 ? 3u << ((packed & 0x07) + 1) : 0; }

// Past the trailer that follows the last image and extension.
std::optional<std::size_t> gif_end(std::string_view b) {
  if (b.size() < 13) return std::nullopt;
  std::size_t at = 13 + colour_table(static_cast<unsigned char>(b[10]));
  while (at < b.size()) {
    const char block = b[at];
    if (block == 0x3B) return at + 1;
    std::optional<std::size_t> next;
    if (block == 0x21 && at + 1 < b.size()) {
      next = after_sub_blocks(b, at + 2);
    } else if (block == 0x2C && at + 10 < b.size()) {
      next = after_sub_blocks(b, at + 10 + colour_table(static_cast<unsigned char>(b[at + 9])) + 1);
    }
    if (!next) return std::nullopt;
    at = *next;
  }
  return std::nullopt;
}

// The RIFF header's size, padded to an even count.
std::optional<std::size_t> webp_end(std::string_view b) {
  if (b.size() < 12) return std::nullopt;
  const std::uint64_t end = 8 + std::uint64_t(little_endian(b, 4));
  const std::uint64_t padded = end + (end & 1);
  if (end > b.size()) return std::nullopt;
  return static_cast<std::size_t>(padded > b.size() ? end : padded);
}

std::size_t big_endian_16(std::string_view b, std::size_t at) {
  return std::size_t(static_cast<unsigned char>(b[at])) << 8 | static_cast<unsigned char>(b[at + 1]);
}

// Past the end-of-image marker. Segments are passed over by their lengths, so a thumbnail's own
// markers inside an application segment go with it; a scan's coded data runs to the next marker
// that is neither a stuffed byte nor a restart.
std::optional<std::size_t> jpeg_end(std::string_view b) {
  std::size_t at = 2;
  while (at + 1 < b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0xD9) return at + 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (at + 4 > b.size()) return std::nullopt;
    const std::size_t length = big_endian_16(b, at + 2);
    if (length < 2) return std::nullopt;
    at += 2 + length;
    if (at > b.size()) return std::nullopt;
    if (marker != 0xDA) continue;
    while (at + 1 < b.size()) {
      if (static_cast<unsigned char>(b[at]) == 0xFF) {
        const auto next = static_cast<unsigned char>(b[at + 1]);
        if (next != 0x00 && (next < 0xD0 || next > 0xD7)) break;
        at += 2;
        continue;
      }
      ++at;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> raster_without_trailing_bytes(std::string_view bytes) {
  std::optional<std::size_t> end;
  if (bytes.starts_with("\x89PNG\r\n\x1A\n"))
    end = png_end(bytes);
  else if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
    end = gif_end(bytes);
  else if (bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP")
    end = webp_end(bytes);
  else if (bytes.starts_with("\xFF\xD8"))
    end = jpeg_end(bytes);
  else
    return bytes;
  if (!end) return std::nullopt;
  return bytes.substr(0, *end);
}

}  // namespace sorvel::domain
