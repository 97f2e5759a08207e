#include "src/export/print/blocks/tables.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/export/epub/figures/figure_markup.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/export/print/blocks/text_table.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
using exporting::TableStyle;

namespace {

std::size_t column_count(const model::TableBlock& table) {
  std::size_t columns = table.headers.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  return std::max<std::size_t>(columns, 1);
}

// Words as the cell wrapper splits them: at Unicode white space, so an em space or a no-break
// space between two words lets the column narrow to the wider of them.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    std::size_t end = i;
    while (i < text.size()) {
      end = i;
      if (model::utf::is_white_space(model::utf::next(text, i))) break;
      end = i;
    }
    if (end > start) words.emplace_back(text.substr(start, end - start));
  }
  return words;
}

struct Rules {
  bool under_header = false, under_rows = false, between_columns = false, frame = false;
};

Rules rules_for(TableStyle style) {
  switch (style) {
    case TableStyle::grid:
      return {true, true, true, false};
    case TableStyle::plain:
      return {};
    case TableStyle::boxed:
      return {true, false, false, true};
    case TableStyle::classic:
      break;
  }
  return {true, false, false, false};
}

using CellLines = std::vector<std::vector<std::string>>;  // per column, its lines

struct TableLayout {
  std::vector<float> widths;
  float gap = 0;         // between columns: one em
  float width = 0;       // the whole table
  float line = 0;        // line height
  float header_gap = 0;  // below the header rule
  Rules rules;
  std::uint8_t header_face = d::face_bold;
};

CellLines cell_lines(const PdfWriterContext& context, const std::vector<std::string>& texts,
                     const std::vector<float>& widths, float size, std::uint8_t face) {
  CellLines cells(widths.size());
  for (std::size_t c = 0; c < widths.size() && c < texts.size(); ++c)
    cells[c] = layout_wrapped_block(context, texts[c], size, face, widths[c]);
  return cells;
}

std::size_t line_count(const CellLines& cells) {
  std::size_t lines = 1;
  for (const auto& cell : cells) lines = std::max(lines, cell.size());
  return lines;
}

void horizontal_rule(PdfWriterContext& context, const TableLayout& layout, float y) {
  draw_rule(context, context.margin_left_mm, y, context.margin_left_mm + layout.width, y);
}

// Lines [from, to) of a table row on the cursor (a row split over pages is drawn in chunks), with the grid's
// column rules or the frame's edges.
void draw_table_row(PdfWriterContext& context, const TableLayout& layout, const CellLines& cells, float size,
                    std::uint8_t face, std::size_t from, std::size_t to) {
  CellLines chunk(cells.size());
  for (std::size_t c = 0; c < cells.size(); ++c)
    for (std::size_t i = from; i < to && i < cells[c].size(); ++i) chunk[c].push_back(cells[c][i]);
  draw_text_table(context, chunk, layout.widths, layout.gap, size, face, layout.rules.between_columns,
                  layout.rules.frame);
}

void draw_table_header(PdfWriterContext& context, const TableLayout& layout, const CellLines* header,
                       float size) {
  if (layout.rules.frame) {
    if (!line_fits(context, layout.line)) start_new_page(context);
    horizontal_rule(context, layout, context.cursor_y_mm + 0.8f * layout.line);
  }
  if (!header) return;
  draw_table_row(context, layout, *header, size, layout.header_face, 0, line_count(*header));
  if (layout.rules.under_header) {
    horizontal_rule(context, layout, context.cursor_y_mm + 0.3f * layout.line);
    context.cursor_y_mm -= layout.header_gap;
  }
}

// The ascent of the body face at the size; 0.8 em without a usable face.
float body_ascent_mm(const PdfWriterContext& context, float size) {
  const float em = size * mm_per_pt;
  const fonts::LoadedFace* face = face_for_slot(context, {}, d::face_regular);
  if (!face) return 0.8f * em;
  const auto& metrics = fonts::resolve_face_metrics(*face);
  if (metrics.ascender <= metrics.descender || metrics.units_per_em == 0) return 0.8f * em;
  return static_cast<float>(metrics.ascender) / static_cast<float>(metrics.units_per_em) * em;
}

}  // namespace

std::vector<float> table_column_widths(const PdfWriterContext& context, const model::TableBlock& table,
                                       float size_pt) {
  const std::size_t n = column_count(table);
  const float em = size_pt * mm_per_pt;
  std::vector<float> natural(n, 0.0f), least(n, 0.0f);
  auto consider = [&](const std::vector<std::string>& cells, std::uint8_t face) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      natural[c] = std::max(natural[c], measure_text_width(context, {}, cells[c], face, size_pt) + 0.01f);
      for (const auto& word : words_of(cells[c]))
        least[c] = std::max(least[c], measure_text_width(context, {}, word, face, size_pt));
    }
  };
  consider(table.headers, d::face_bold);
  for (const auto& row : table.rows) consider(row, d::face_regular);
  for (auto& width : natural) width = std::max(width, 0.01f);  // a column without cells

  const float room = std::max(context.content_width_mm() - static_cast<float>(n - 1) * em, 1.0f);
  float total = 0;
  for (float width : natural) total += width;
  if (total <= room) return natural;

  // The wide columns share what the others leave; every column keeps at least its widest word.
  const float average = room / static_cast<float>(n);
  float wide_sum = 0, other_sum = 0;
  for (float width : natural) (width > average ? wide_sum : other_sum) += width;
  std::vector<float> widths(n);
  total = 0;
  for (std::size_t c = 0; c < n; ++c) {
    widths[c] = natural[c] > average ? natural[c] * std::max(room - other_sum, 0.0f) / wide_sum : natural[c];
    widths[c] = std::max(widths[c], least[c]);
    total += widths[c];
  }
  if (total > room)
    for (auto& width : widths) width *= room / total;
  return widths;
}

void draw_table_block(PdfWriterContext& context, const model::TableBlock& table, float size_pt) {
  TableLayout layout;
  layout.rules = rules_for(exporting::table_style_variant(context.style).style);
  layout.widths = table_column_widths(context, table, size_pt);
  const std::size_t n = layout.widths.size();
  const float em = size_pt * mm_per_pt;
  layout.gap = em;
  layout.line = context.line_height(size_pt);
  layout.width = static_cast<float>(n - 1) * em;
  for (float width : layout.widths) layout.width += width;

  const bool has_header = !table.headers.empty();
  CellLines header;
  std::size_t header_lines = 0;
  if (has_header) {
    header = cell_lines(context, table.headers, layout.widths, size_pt, d::face_bold);
    header_lines = line_count(header);
  }
  if (has_header && layout.rules.under_header)
    layout.header_gap =
        std::max(0.2f * layout.line, body_ascent_mm(context, size_pt) + 0.42333335f - 0.3f * layout.line);
  else
    layout.rules.under_header = false;
  const float header_block = static_cast<float>(header_lines) * layout.line + layout.header_gap;
  const CellLines* header_row = has_header ? &header : nullptr;

  const float limit = context.margin_bottom_mm + context.note_reserve_mm;
  const float page = context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm;
  std::vector<CellLines> rows;
  for (const auto& row : table.rows)
    rows.push_back(cell_lines(context, row, layout.widths, size_pt, d::face_regular));

  // The header with at least the first row's opening lines, when they fit a page at all.
  const float first_row = rows.empty() ? 0 : static_cast<float>(line_count(rows.front())) * layout.line;
  const float needed = std::min(first_row, std::max(layout.line, page - header_block)) + header_block;
  if (needed <= page && context.cursor_y_mm - needed < limit) start_new_page(context);
  draw_table_header(context, layout, header_row, size_pt);

  const bool repeats = has_header && page >= layout.line + header_block;
  const float row_room = repeats ? page - header_block : page;
  auto turn_page = [&] {
    start_new_page(context);
    if (repeats) draw_table_header(context, layout, header_row, size_pt);
  };
  for (const auto& cells : rows) {
    const std::size_t k = line_count(cells);
    const float height = static_cast<float>(k) * layout.line;
    if (height <= row_room && context.cursor_y_mm - height < limit) turn_page();
    std::size_t done = 0;
    while (done < k) {
      if (!line_fits(context, layout.line)) turn_page();
      const float fit = std::floor((context.cursor_y_mm - limit) / layout.line);
      const std::size_t take = std::min(k - done, static_cast<std::size_t>(std::max(fit, 1.0f)));
      draw_table_row(context, layout, cells, size_pt, d::face_regular, done, done + take);
      done += take;
    }
    if (layout.rules.under_rows) horizontal_rule(context, layout, context.cursor_y_mm + 0.3f * layout.line);
  }
  if (layout.rules.frame) horizontal_rule(context, layout, context.cursor_y_mm + 0.3f * layout.line);

  if (table.caption) draw_wrapped_left_text(context, "  " + *table.caption, 0.85f * size_pt, d::face_italic);
  // Half the book typography's body size, in a Large Print edition too.
  context.cursor_y_mm -= 0.5f * context.profile_base_size_pt() * mm_per_pt;
}

}  // namespace sorvel::print
