// Picture resampling with a three-lobe Lanczos filter, for pictures made smaller (or larger) to fit
// a frame, or a triangle filter.
#pragma once

#include <cstdint>

#include "src/domain/layout/pictures/ornament.hpp"

namespace sorvel::domain {

// The picture at width × height (each at least 1), channels filtered alike and rounded.
RgbaPicture resize_lanczos3(const RgbaPicture& picture, std::uint32_t width, std::uint32_t height);
// The same with a triangle (linear) filter: the cheap, soft resampling around a blur.
RgbaPicture resize_triangle(const RgbaPicture& picture, std::uint32_t width, std::uint32_t height);

// The picture scaled to cover the frame (three-lobe Lanczos), the frame cut from its centre (the
// odd pixel of the excess on the far side).
RgbaPicture fill_frame(const RgbaPicture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace sorvel::domain
