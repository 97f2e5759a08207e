// Width and height of a model texture read from its encoded header; the pixels are never decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvel::domain::models {

enum class TextureFormat : std::uint8_t { png, jpeg, webp };

struct TextureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The format the bytes' signature names; nothing for anything else.
std::optional<TextureFormat> detect_texture_format(std::string_view bytes);

// The size the header of a picture of that format states; nothing when the bytes are not of
// that format or the header is damaged.
std::optional<TextureSize> texture_size(std::string_view bytes, TextureFormat format);

// "image/png", "image/jpeg" or "image/webp" to its format; nothing for any other text.
std::optional<TextureFormat> texture_format_of_media_type(std::string_view media_type);

}  // namespace sorvel::domain::models
