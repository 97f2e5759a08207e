// The PNG decoder's view of a Bible picture: its header first, then every row, so that each
// failure is told apart. libpng's own width, height and chunk-size caps are lifted; the picture's
// stated size bounds the work, and no allocation of the decoder may pass 512 MiB.
#pragma once

#include <cstdint>
#include <string_view>

namespace sorvel::model {

enum class BiblePngCheck { ok, header_damaged, other_dimensions, undecodable };

BiblePngCheck check_bible_png(std::string_view bytes, std::uint32_t width, std::uint32_t height);

}  // namespace sorvel::model
