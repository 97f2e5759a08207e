// Test helper: text shaped by HarfBuzz and drawn glyph by glyph through the writer, the way
// the text emitter does it, with each cluster's text recorded for the ToUnicode map.
#pragma once

#include <string>

#include "pdfwriter/pdfwriter.hpp"

namespace sorvel::pdfwriter::test {

struct LoadedFace {
  std::string bytes;
  unsigned index = 0;
  PdfFontRef ref;
};

// Reads the font file and registers it; fails the calling test when either goes wrong.
LoadedFace load_face(PdfDocument& document, const std::string& path, unsigned index = 0);

// Shapes and draws the text with its baseline starting at (x, y) points; with actual_text the
// run is wrapped in an ActualText span carrying the text. Returns the advance in points.
double draw_shaped_text(PdfDocument& document, PdfLayer& layer, const LoadedFace& face,
                        const std::string& text, double x, double y, double size, bool actual_text = false);

}  // namespace sorvel::pdfwriter::test
