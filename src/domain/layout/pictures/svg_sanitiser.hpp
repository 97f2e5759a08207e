// SVG pictures the author supplies, rendered to PNG after the document has been rewritten: no
// script, no outside reference (file, URL, style sheet, XInclude) and no DTD reaches the
// renderer, and embedded raster pictures pass through the raster limits as PNG.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "src/domain/layout/pictures/raster_codec.hpp"

namespace sorvel::domain {

// PNG bytes with the rendered size (width × height × 4), or "imageUnsupported" (unreadable, or
// refused for what it references) / "imageTooLarge" (input, rendered size or PNG past the limits).
std::variant<ReencodedPicture, std::string> sanitize_svg_image(std::string_view bytes);

}  // namespace sorvel::domain
