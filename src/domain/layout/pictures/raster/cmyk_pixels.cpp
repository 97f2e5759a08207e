#include "src/domain/layout/pictures/raster/cmyk_pixels.hpp"

// clang-format off
#include <cstdio>  // before jpeglib.h, which names FILE
#include <jpeglib.h>
// clang-format on

namespace sorvel::domain {

bool jpeg_stores_ink(int jpeg_color_space) {
  return jpeg_color_space == JCS_CMYK || jpeg_color_space == JCS_YCCK;
}

// Without a colour profile the plain conversion is used: each channel is the paper left by its
// ink and by the black, which keeps neutral greys neutral and is what viewers show for such files.
void ink_row_to_rgb(const std::uint8_t* cmyk, std::size_t count, bool adobe_inverted, std::uint8_t* out,
                    int out_channels) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* ink = cmyk + i * 4;
    unsigned paper[4];
    for (int c = 0; c < 4; ++c) paper[c] = adobe_inverted ? ink[c] : 255u - ink[c];
    std::uint8_t* pixel = out + i * static_cast<std::size_t>(out_channels);
    // Read all four samples before writing: the output may overlap the row.
    const unsigned k = paper[3];
    pixel[0] = static_cast<std::uint8_t>((paper[0] * k + 127) / 255);
    pixel[1] = static_cast<std::uint8_t>((paper[1] * k + 127) / 255);
    pixel[2] = static_cast<std::uint8_t>((paper[2] * k + 127) / 255);
    if (out_channels == 4) pixel[3] = 255;
  }
}

}  // namespace sorvel::domain
