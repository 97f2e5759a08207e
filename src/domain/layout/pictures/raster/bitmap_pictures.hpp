// BMP and TIFF pictures, which an EPUB may not carry, read through gdk-pixbuf (loaded on the first
// such picture) within the raster limits and written again as PNG.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::domain {

// Whether the bytes open with a BMP or TIFF signature: "BMP", "TIFF", or nothing.
std::optional<std::string_view> bitmap_kind(std::string_view bytes);

// The picture as PNG; nothing when it cannot be read, or its sides or pixels pass the limits
// (told before its pixels are made).
std::optional<std::string> bitmap_as_png(std::string_view bytes);

}  // namespace sorvel::domain
