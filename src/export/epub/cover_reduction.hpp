// The cover an EPUB carries: print-sized PNG and JPEG covers are scaled down for reading
// systems, which never show more than 2048 pixels on a side.
#pragma once

#include <string>
#include <string_view>

#include "src/export/epub/pictures/reworked_pictures.hpp"

namespace sorvel::exporting {

// The cover scaled (Lanczos, aspect kept) so its longer side is at most 2048 pixels, in the
// format it came in (told by its bytes): JPEG at quality 85 as 8-bit RGB, PNG in its own pixel
// layout. The input comes back unchanged for any other format, any failure, a cover already
// small enough, or a result that is not strictly smaller.
// With a cache, a cover reduced once in an export is not reduced again.
std::string shrink_cover_image(std::string bytes, domain::ReworkedPictures* cache = nullptr);

}  // namespace sorvel::exporting
