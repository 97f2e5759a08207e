#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::commands {

// A QR code of `text` as a PNG: 8-bit greyscale, black modules on white,
// `pixels_per_module` pixels a module and a quiet zone of 4 modules on every side.
Result<std::string> draw_qr_png(std::string_view text, int pixels_per_module);

}  // namespace sorvel::commands
