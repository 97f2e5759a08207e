// A grid of text columns set row by row at the left margin: row r shows line r of every column
// that has one, with rules between the columns and an outer frame when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// Columns without a width are not drawn; each row goes through the fit rule first; the cursor
// ends below the last row.
void draw_text_table(PdfWriterContext& context, const std::vector<std::vector<std::string>>& columns,
                     const std::vector<float>& widths_mm, float gap_mm, float size_pt, std::uint8_t face,
                     bool column_rules, bool outer_frame);

}  // namespace sorvel::print
