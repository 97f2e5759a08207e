#include "src/export/print/blocks/text_table.hpp"

#include <algorithm>

namespace sorvel::print {

namespace {

// A rule through row's line: from eight tenths of a line above the baseline to two tenths below.
void row_rule(PdfWriterContext& context, float x, float line) {
  draw_rule(context, x, context.cursor_y_mm + 0.8f * line, x, context.cursor_y_mm - 0.2f * line);
}

}  // namespace

void draw_text_table(PdfWriterContext& context, const std::vector<std::vector<std::string>>& columns,
                     const std::vector<float>& widths, float gap_mm, float size_pt, std::uint8_t face,
                     bool column_rules, bool outer_frame) {
  std::size_t rows = 1;
  for (const auto& column : columns) rows = std::max(rows, column.size());
  const float line = context.line_height(size_pt);
  for (std::size_t r = 0; r < rows; ++r) {
    if (widths.empty()) {
      // A table without widths has no width: only its frame, or only its rows' room.
      if (outer_frame) {
        ensure_line_room(context, line);
        row_rule(context, context.margin_left_mm, line);
        row_rule(context, context.margin_left_mm, line);
        context.cursor_y_mm -= line;
      } else {
        context.cursor_y_mm -= line;
        if (context.cursor_y_mm < context.margin_bottom_mm + context.note_reserve_mm) start_new_page(context);
      }
      continue;
    }
    ensure_line_room(context, line);
    // The margins may have changed with the page.
    const float x0 = context.margin_left_mm;
    float x = x0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      if (i < columns.size() && r < columns[i].size()) draw_text_at(context, columns[i][r], size_pt, face, x);
      x += widths[i] + gap_mm;
    }
    if (column_rules && widths.size() >= 2) {
      float edge = x0;
      for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
        edge += widths[i] + gap_mm;
        row_rule(context, edge - gap_mm * 0.5f, line);
      }
    }
    if (outer_frame) {
      float total = 0;
      for (const float w : widths) total += w;
      row_rule(context, x0, line);
      row_rule(context, x0 + total + static_cast<float>(widths.size() - 1) * gap_mm, line);
    }
    context.cursor_y_mm -= line;
  }
}

}  // namespace sorvel::print
