// A picture's pixel size read from its header alone, as the checks of a book's pictures read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace sorvel::domain {

// Width and height of a PNG or JPEG from its header bytes; none for anything else.
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_dimensions(std::string_view bytes);

}  // namespace sorvel::domain
