// TIFF pictures (scans, maps from older tools) read for print through libtiff, from memory. The
// library is opened on the first TIFF, as librsvg is on the first SVG: a start that reads none does
// not load it and the libraries it needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/result.hpp"
#include "src/domain/layout/pictures/ornament.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::domain {

// Whether the bytes open with a TIFF signature (either byte order, classic or big).
bool tiff_bytes(std::string_view bytes);

// Width and height of the first image, from its directory alone.
Result<PixelSize> tiff_pixel_size(std::string_view bytes);

// The first image as straight-alpha RGBA, refused past `max_pixels` before any pixel is allocated.
Result<RgbaPicture> decode_tiff(std::string_view bytes, std::uint64_t max_pixels);

}  // namespace sorvel::domain
