// A picture shown as a round portrait: the largest centred square cut to a circle with a thin
// light-grey ring, everything flattened onto white with smooth edges (print pictures carry no
// transparency).
#pragma once

#include <cstdint>
#include <vector>

#include "src/domain/layout/pictures/ornament.hpp"

namespace sorvel::domain {

struct RgbPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // rows from the top, three bytes a pixel
};

// side × side RGB; a picture with no pixels comes back empty.
RgbPicture round_portrait_image(const RgbaPicture& picture);

}  // namespace sorvel::domain
