// A verification QR code drawn on a PDF page; the module grid is the exporters' shared one.
#pragma once

#include "src/export/common/certificate/verification_qr.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

using exporting::build_verification_qr;
using exporting::QrModuleGrid;

// The code in a white square of `side` mm with its top-left corner at (left, top): the quiet
// zone of four modules around it, the dark modules in black, row by row as runs one module high
// plus `run_overlap` mm (the copyright page's code overlaps a hair so that no seam shows between
// rows). The fill colour goes back to the page's ink.
void draw_qr_grid(PdfWriterContext& context, const QrModuleGrid& grid, float left, float top, float side,
                  float run_overlap = 0.02f);

}  // namespace sorvel::print
