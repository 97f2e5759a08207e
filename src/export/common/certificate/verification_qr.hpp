// The module grid of a QR code for a verification address (level M, smallest version, the
// encoder's best mask), without a quiet zone; each output draws it in its own medium.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::exporting {

struct QrModuleGrid {
  std::uint32_t width = 0;
  std::vector<std::uint8_t> modules;  // width × width, rows from the top, 1 dark
};

Result<QrModuleGrid> build_verification_qr(std::string_view address);

}  // namespace sorvel::exporting
