// Pictures of any accepted kind as RGBA, and the EPUB's chapter-opener picture: a background cut
// to its content and faded, with the chapter's art centred on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/domain/layout/pictures/ornament.hpp"

namespace sorvel::domain {

// A raster picture (within the raster limits) or a sanitised SVG; nothing for anything else.
std::optional<RgbaPicture> decode_image_to_rgba(std::string_view bytes);

struct OpenerPicture {
  std::string png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// Nothing when neither picture decodes or the result has no visible pixel.
std::optional<OpenerPicture> compose_opener_image(const std::optional<std::string>& background,
                                                  const std::optional<std::string>& art, float opacity);

// The parts of compose_opener_image that tests look at on their own.
RgbaPicture crop_opener_background(const RgbaPicture& background, float opacity);
// The bounding box of the pixels with some alpha; nothing when there is none.
std::optional<RgbaPicture> trim_to_visible(const RgbaPicture& picture);

}  // namespace sorvel::domain
