// A grid of text columns set row by row at the left margin: row r shows line r of every column
// that has one, with rules between the columns and an outer frame when asked.
#pragma once

#include <string>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

struct TextTableLook {
  std::vector<float> widths_mm;  // a column without a width is not drawn
  float gap_mm = 0;
  float size_pt = 0;
  std::uint8_t face = 0;
  bool column_rules = false;
  bool outer_frame = false;
};

// Each row goes through the fit rule first; the cursor ends below the last row.
void draw_text_table(PdfWriterContext& context, const std::vector<std::vector<std::string>>& columns,
                     const TextTableLook& look);

}  // namespace sorvel::print
