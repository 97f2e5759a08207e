// The format and pixel size of a picture, read from its header bytes (PNG, JPEG, GIF).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::exporting {

struct ImageHeader {
  std::string format;  // "png", "jpeg", "gif"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Nothing when the bytes are none of the three formats or the header is cut short.
std::optional<ImageHeader> read_image_header(std::string_view bytes);

}  // namespace sorvel::exporting
