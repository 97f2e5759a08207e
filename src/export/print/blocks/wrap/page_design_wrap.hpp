// Text frames the page design places on a page with a wrap mode: a block whose lines would
// meet one starts below it ("aboveBelow"), or flows beside it ("square") when the frame leaves
// room enough on one side of it.
#pragma once

#include <vector>

#include "model/story/story.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The height a block is expected to take from the cursor, before it is laid out: a paragraph's
// characters over the characters a line holds at the size, at least one line; one line for
// every other block.
float estimated_block_height(const PdfWriterContext& context, const model::ContentNode& node, float size_pt);

// Tests the block's band, from the cursor down by its estimated height, against the current
// page's wrapping frames: may lower the cursor below a frame or open the wrap region beside it.
void keep_clear_of_page_design_items(PdfWriterContext& context, float estimated_height_mm, float line_mm);

}  // namespace sorvel::print
