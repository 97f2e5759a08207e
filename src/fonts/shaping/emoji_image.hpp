// An emoji glyph's PNG image as pixels, in colour or turned to grey.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::fonts {

struct EmojiPixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top, straight alpha
};

// With mono, red, green and blue become (1063 R + 3576 G + 361 B) / 5000 (BT.709 luma).
Result<EmojiPixels> decode_emoji_image(std::string_view png, bool mono);

}  // namespace sorvel::fonts
