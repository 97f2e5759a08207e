// The PNG writer of the page pictures: a page is encoded on every edit, so it takes zlib's fastest
// level, which costs a few per cent in size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/result.hpp"

namespace sorvel::print {

// 8-bit RGBA rows (width × height × 4 bytes) as a PNG with adaptive row filters. A failure
// answers libpng's own message.
Result<std::string> encode_fast_png(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                    std::uint32_t height);

}  // namespace sorvel::print
