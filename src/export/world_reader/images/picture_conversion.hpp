// Stored pictures made safe for the World reader: a raster picture is decoded under fixed limits
// and written again as PNG; anything else is taken as SVG, checked against a closed set of rules
// on its own parse and then drawn. No picture reaches the reader as it was stored. The codes are
// "imageTooLarge" and "imageUnsupported". Ornaments and World imports use the same conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "json/result.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_canvas.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"

namespace sorvel::exporting::world_reader::art {

inline constexpr std::uint64_t kSvgPictureBytes = 8'000'000;

struct ConvertedPicture {
  std::string png;
  std::uint64_t decoded_bytes = 0;  // width × height × 4
};

// PNG bytes, or one of the two codes.
Result<std::string> read_image_or_svg(std::string_view bytes);
Result<ConvertedPicture> reencode_raster_image(std::string_view bytes);
Result<std::string> sanitize_svg_image(std::string_view bytes);

using domain::SvgCanvas;

// An SVG passed by every rule and priced at the canvas it is to be drawn on, ready to draw there.
Result<domain::PreparedSvg> check_svg_picture(std::string_view bytes, SvgCanvas canvas = {});

// The pixel count when both sides are 1 to 8192 and the count at most 32,000,000; else
// "imageTooLarge" (the raster decoder's own rule).
using domain::check_image_size;

}  // namespace sorvel::exporting::world_reader::art
