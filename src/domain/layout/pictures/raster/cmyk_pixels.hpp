// JPEG pictures stored in CMYK or YCCK, as print-ready artwork often is: the JPEG library hands
// back ink samples, and these become RGB here, so that such a picture prints as it looks rather
// than being refused by a decoder that asks for RGB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvel::domain {

// Whether the JPEG library must be asked for CMYK output for a picture of this colour space
// (the library's J_COLOR_SPACE value).
bool jpeg_stores_ink(int jpeg_color_space);

// One row of `count` CMYK pixels (4 bytes each) as RGB, written to `out` with `out_channels`
// bytes a pixel (3, or 4 with an opaque alpha). Files with an Adobe marker carry their samples
// inverted (255 is no ink), as Adobe's writers store them. `out` may be the row itself.
void ink_row_to_rgb(const std::uint8_t* cmyk, std::size_t count, bool adobe_inverted, std::uint8_t* out,
                    int out_channels);

}  // namespace sorvel::domain
