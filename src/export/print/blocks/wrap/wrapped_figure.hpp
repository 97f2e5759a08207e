// Where a wrapped picture stands and the room it keeps: its gap to the text, how far below the
// current line it starts, its left edge for each side, and the wrap region it opens.
#pragma once

#include "model/story/story.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// `wrapGapEm` body ems (0 to 4, 1 when not given) in mm.
float wrap_gap_mm(const model::ImageNode& image, float size_pt);
// `wrapDepthLines` body lines (fractions kept, at most 255; none when not positive) in mm.
float wrap_depth_mm(const model::ImageNode& image, float body_line_mm);

// The picture's left edge: on the margin, flush right, or centred at `wrapXPercent` of the text
// width (50 when not given) but never past the text block's edges.
float wrapped_figure_x(const PdfWriterContext& context, const model::ImageNode& image, WrapSide side,
                       float width);

// Opens the writer's region beside the picture at (x, top) of `width`: from its top edge down
// to `bottom`, the gap kept on the side the text runs on (both for a centred one).
void open_figure_wrap(PdfWriterContext& context, WrapSide side, float x, float width, float gap, float top,
                      float bottom, float body_line_mm);

}  // namespace sorvel::print
