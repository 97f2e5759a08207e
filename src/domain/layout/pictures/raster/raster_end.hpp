// Where a PNG, JPEG, GIF or WebP file's own structure ends: bytes past it are no part of the
// picture and may be markup a reading system would run if it ever read the file as a page.
#pragma once

#include <optional>
#include <string_view>

namespace sorvel::domain {

// The picture without what follows its end; nothing for one whose structure is broken. The
// bytes as they are for anything else.
std::optional<std::string_view> raster_without_trailing_bytes(std::string_view bytes);

}  // namespace sorvel::domain
