// Tables: columns fitted to the text column (natural widths when they fit, else the wide
// columns share what the narrow ones leave), cells wrapped to their column, the header repeated
// on every page the table runs onto, rows kept whole when they fit a page and split line by line
// when they do not, and rules by the style's table look (classic, grid, plain, boxed).
#pragma once

#include <vector>

#include "model/story/story.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The column widths (mm) for the header and rows at the size: cells measured unbroken, a column
// never narrower than its widest word unless the whole table must shrink to the room.
std::vector<float> table_column_widths(const PdfWriterContext& context, const model::TableBlock& table,
                                       float size_pt);

void draw_table_block(PdfWriterContext& context, const model::TableBlock& table, float size_pt);

}  // namespace sorvel::print
