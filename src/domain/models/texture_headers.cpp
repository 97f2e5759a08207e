/*
 * Recognises PNG, JPEG and WebP data by its leading bytes and reads the picture's size from the
 * header. texture_size first checks that the signature matches the requested format, then hands
 * over to one reader per format. The PNG and JPEG readers rely on that check, since they start
 * past the signature without testing it again. Damaged or truncated headers end in an empty
 * result.
 */
#include "src/domain/models/texture_headers.hpp"

#include <webp/decode.h>

namespace sorvel::domain::models {
namespace {

// Callers make sure two bytes exist at `at`. The cast to unsigned keeps bytes from 0x80 up from
// turning negative.
std::uint32_t be16(std::string_view b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) << 8 | std::uint8_t(b[at + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

std::optional<TextureSize> png_size(std::string_view b) {
  // The size test comes first because substr throws when its start lies past the end. IHDR must be
  // the first chunk, with its length of 13 at offset 8; width and height follow its name at 16 and
  // 20.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR" || be32(b, 8) != 13) return std::nullopt;
  return TextureSize{be32(b, 16), be32(b, 20)};
}

// Walks the markers up to the first start-of-frame; entropy-coded data is never reached.
std::optional<TextureSize> jpeg_size(std::string_view b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (std::uint8_t(b[at]) != 0xFF) return std::nullopt;
    const std::uint8_t marker = std::uint8_t(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone without a length field, so just their two bytes are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
    const std::uint32_t length = be16(b, at + 2);
    // The length counts its own two bytes, so less than 2 is impossible. A segment at 2 with
    // length 16 ends at 20, where the next marker is expected.
    if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
    // C4, C8 and CC lie in the frame range but do not start a frame.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // After the length come one precision byte, the height and then the width, which ends at
      // `at` + 8; that takes a length of at least 7.
      if (length < 7) return std::nullopt;
      return TextureSize{be16(b, at + 7), be16(b, at + 5)};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<TextureSize> webp_size(std::string_view b) {
  int width = 0, height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), &width, &height))
    return std::nullopt;
  return TextureSize{std::uint32_t(width), std::uint32_t(height)};
}

}  // namespace

std::optional<TextureFormat> detect_texture_format(std::string_view b) {
  if (b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return TextureFormat::png;
  if (b.size() >= 3 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8 && std::uint8_t(b[2]) == 0xFF)
    return TextureFormat::jpeg;
  // Bytes 4 to 7 hold the RIFF size and are not compared.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return TextureFormat::webp;
  return std::nullopt;
}

std::optional<TextureSize> texture_size(std::string_view bytes, TextureFormat format) {
  if (detect_texture_format(bytes) != format) return std::nullopt;
  switch (format) {
    case TextureFormat::png:
      return png_size(bytes);
    case TextureFormat::jpeg:
      return jpeg_size(bytes);
    case TextureFormat::webp:
      return webp_size(bytes);
  }
  return std::nullopt;
}

std::optional<TextureFormat> texture_format_of_media_type(std::string_view media_type) {
  if (media_type == "image/png") return TextureFormat::png;
  if (media_type == "image/jpeg") return TextureFormat::jpeg;
  if (media_type == "image/webp") return TextureFormat::webp;
  return std::nullopt;
}

}  // namespace sorvel::domain::models
