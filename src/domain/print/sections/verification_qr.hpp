// The module grid of a QR code for a verification address (level M, smallest version, the
// encoder's best mask), without a quiet zone; callers draw it themselves.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/domain/print/context/writer_context.hpp"

namespace sorvel::print {

struct QrModuleGrid {
  std::uint32_t width = 0;
  std::vector<std::uint8_t> modules;  // width × width, rows from the top, 1 dark
};

Result<QrModuleGrid> build_verification_qr(std::string_view address);

// The code in a white square of `side` mm with its top-left corner at (left, top): the quiet
// zone of four modules around it, the dark modules in black, row by row as runs that overlap a
// hair so that no seam shows between rows. The fill colour goes back to the page's ink.
void draw_qr_grid(PdfWriterContext& context, const QrModuleGrid& grid, float left, float top, float side);

}  // namespace sorvel::print
