// How far a line's letters reach above and below its baseline, by the face's own ascender and
// descender (the ones the PDF's font descriptor gives a reader), so that lines of different sizes
// can be kept apart.
#pragma once

#include <cstdint>

#include "src/export/print/context/writer_context.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::print {

struct LineExtent {
  float above_mm = 0;  // from the baseline up
  float below_mm = 0;  // from the baseline down, positive
};

// The face of the slot at the size; 0.8 and 0.2 em without a usable face.
LineExtent line_extent(const PdfWriterContext& context, const fonts::FontSlot& slot, std::uint8_t face,
                       float size_pt);

}  // namespace sorvel::print
