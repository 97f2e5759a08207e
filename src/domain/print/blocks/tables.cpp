/*
 * Sets a table in one pass down the page: column widths are fixed from all the cells first, then
 * each row is wrapped, measured and drawn in turn. lay_out_row and draw_row share those widths and
 * the same text size, so the line count found while wrapping also gives the row's height. draw_row
 * takes its position from cursor_y_mm and leaves it below the row, which is how the page-break
 * test sees the room that remains.
 */
#include "src/domain/print/blocks/tables.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/domain/print/blocks/section_blocks.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

constexpr float kCellPadMm = 1.2f;

// Returns at least one line, even for empty text, so an empty cell still takes up a line. Without
// a font table the text stays unwrapped on a single line.
std::vector<std::string> cell_lines(const PdfWriterContext& context, const std::string& text, float size,
                                    std::uint8_t face, float width) {
  std::vector<std::string> lines;
  if (context.font_table && !text.empty()) {
    lines = fonts::wrap_text_to_width(*context.font_table, text, size, static_cast<fonts::FaceStyle>(face),
                                      {fonts::SlotKind::Body, 0, 0}, width, false, 0);
  }
  if (lines.empty()) lines.emplace_back(text);
  return lines;
}

struct Row {
  std::vector<std::vector<std::string>> cells;
  std::size_t line_count = 1;
};

Row lay_out_row(const PdfWriterContext& context, const std::vector<std::string>& texts,
                const std::vector<float>& widths, float size, std::uint8_t face) {
  Row row;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    // A row shorter than the table is filled up with empty cells, so x advances over each column
    // when the row is drawn.
    std::string text = c < texts.size() ? texts[c] : std::string();
    row.cells.push_back(cell_lines(context, text, size, face, widths[c] - 2 * kCellPadMm));
    row.line_count = std::max(row.line_count, row.cells.back().size());
  }
  return row;
}

void draw_row(PdfWriterContext& context, const Row& row, const std::vector<float>& widths, float size,
              std::uint8_t face) {
  float line = context.line_height(size);
  float x = context.margin_left_mm;
  float top = context.cursor_y_mm;
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    // The first baseline lies 0.8 of a line below the row's top; every cell starts from that same
    // height.
    float y = top - line * 0.8f;
    for (const auto& text : row.cells[c]) {
      draw_text_at(context, text, size, face, {}, x + kCellPadMm, y);
      y -= line;
    }
    x += widths[c];
  }
  // The tallest cell sets where the next row begins: cells of 1, 3 and 2 lines move the cursor
  // down by 3 lines plus the 1.2 mm padding.
  context.cursor_y_mm = top - line * static_cast<float>(row.line_count) - kCellPadMm;
}

}  // namespace

void draw_table(Composition& composition, const model::TableBlock& table) {
  auto& context = *composition.context;
  std::size_t columns = table.headers.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  if (columns == 0) return;
  float size = context.base_size_pt() * 0.9f;
  float line = context.line_height(size);

  // Shares by the longest cell of each column, no column under half an even share.
  std::vector<float> longest(columns, 1.0f);
  auto consider = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // Lengths count characters, not bytes, and stop at 40 so that one long cell cannot squeeze
      // the other columns without limit.
      longest[c] = std::max(
          longest[c], static_cast<float>(std::min<std::size_t>(model::utf::character_count(cells[c]), 40)));
    }
  };
  consider(table.headers);
  for (const auto& row : table.rows) consider(row);
  float total = 0;
  for (float l : longest) total += l;
  float even = 1.0f / static_cast<float>(columns);
  std::vector<float> widths(columns);
  float share_total = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    // The floor is applied before the shares are scaled back to a sum of 1. Two columns with
    // longest cells of 40 and 4 get 0.909 and 0.091; the second is raised to 0.25, and on a 100 mm
    // width they come out at about 78.4 and 21.6 mm.
    widths[c] = std::max(longest[c] / total, even * 0.5f);
    share_total += widths[c];
  }
  for (auto& w : widths) w = w / share_total * context.content_width_mm();

  Row header = lay_out_row(context, table.headers, widths, size, d::face_bold);
  const bool has_header = !table.headers.empty();
  auto draw_header = [&] {
    if (!has_header) return;
    draw_row(context, header, widths, size, d::face_bold);
    // draw_row has left the cursor one padding below the header text, so half a padding back up
    // puts the rule midway in that space.
    draw_rule(context, context.margin_left_mm, context.cursor_y_mm + kCellPadMm * 0.5f,
              context.margin_left_mm + context.content_width_mm(), context.cursor_y_mm + kCellPadMm * 0.5f,
              0.5f);
  };
  float header_height = has_header ? line * static_cast<float>(header.line_count) + kCellPadMm : 0;
  // Asks for two lines beyond the header, so that the header is not left alone at the foot of a
  // page.
  float first_row = table.rows.empty() ? 0 : line * 2;
  context.cursor_y_mm -= em_mm(composition, 0.5f);
  if (!line_fits(context, header_height + first_row)) start_new_page(context);
  draw_rule(context, context.margin_left_mm, context.cursor_y_mm,
            context.margin_left_mm + context.content_width_mm(), context.cursor_y_mm, 0.75f);
  draw_header();
  for (const auto& cells : table.rows) {
    Row row = lay_out_row(context, cells, widths, size, d::face_regular);
    // Must match the distance draw_row moves the cursor, or the fit test would disagree with what
    // is drawn.
    float height = line * static_cast<float>(row.line_count) + kCellPadMm;
    // A row already at the top of a page is drawn there even if it is too tall, since another page
    // would offer no more room.
    if (!line_fits(context, height) && !at_page_top(context)) {
      start_new_page(context);
      draw_header();
    }
    draw_row(context, row, widths, size, d::face_regular);
  }
  draw_rule(context, context.margin_left_mm, context.cursor_y_mm,
            context.margin_left_mm + context.content_width_mm(), context.cursor_y_mm, 0.75f);
  if (table.caption && !model::utf::is_blank(*table.caption)) {
    context.cursor_y_mm -= em_mm(composition, 0.3f);
    draw_wrapped_aligned_text(context, *table.caption, size, d::face_italic, {}, Alignment::centre);
  }
  context.cursor_y_mm -= em_mm(composition, 0.5f);
}

}  // namespace sorvel::print
