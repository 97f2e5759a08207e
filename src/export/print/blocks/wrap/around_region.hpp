// A paragraph set on both sides of a centred wrap region: each line beside the region split
// into the room on its left and on its right, lines above and below it at the full measure.
#pragma once

#include <vector>

#include "model/story/parts.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"

namespace sorvel::print {

// Sets the runs from the cursor around the region (the caller has taken it from the writer)
// and opens it again when text still stands beside it on the same page. Lines that reach a
// later page are set at the full measure and the region is dropped.
void draw_paragraph_around_region(PdfWriterContext& context, const ParagraphServices& services,
                                  const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                                  const TextWrapRegion& region);

}  // namespace sorvel::print
