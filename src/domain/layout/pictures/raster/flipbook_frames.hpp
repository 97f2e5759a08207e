// The frame pictures of the flip-book animations the program carries: PNG files drawn by the
// build into "resources/flipbook/<preset>/<nn>.png", beside the ornaments.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "src/domain/layout/page/running_heads.hpp"

namespace sorvel::domain {

// Frame `frame` (from 0) of the preset, decoded afresh on every call; nothing for a name that is
// not a plain identifier, a frame the program does not carry or a file that does not decode.
std::optional<FramePicture> flipbook_frame_picture(std::string_view preset, std::uint32_t frame);

}  // namespace sorvel::domain
