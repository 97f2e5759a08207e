#include "src/export/print/blocks/tables.hpp"

#include <algorithm>
#include <cctype>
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

bool is_letter_byte(char c) {
  return static_cast<unsigned char>(c) >= 0x80 || std::isalpha(static_cast<unsigned char>(c));
}

// A line wider than its column (one word longer than the column holds) broken at its last
// syllable that fits, as the book's patterns give it, else between characters with a hyphen
// between two letters, so that it never runs into the next column.
// Where the line may break with a hyphen by the book's patterns, when it is one word.
std::vector<std::size_t> syllable_points(const d::Hyphenator* hyphenator, std::string_view line) {
  if (!hyphenator || line.find(' ') != std::string_view::npos) return {};
  return d::hyphenate_word(*hyphenator, line);
}

std::vector<std::string> broken_to_width(const PdfWriterContext& context, std::vector<std::string> lines,
                                         float width, float size, std::uint8_t face,
                                         const d::Hyphenator* hyphenator) {
  std::vector<std::string> out;
  const auto fits = [&](const std::string& text) {
    return measure_text_width(context, {}, text, face, size) <= width + 0.01f;
  };
  for (auto& line : lines) {
    if (fits(line)) {
      out.push_back(std::move(line));
      continue;
    }
    const std::vector<std::size_t> syllables = syllable_points(hyphenator, line);
    std::string_view rest = line;
    while (!rest.empty()) {
      if (fits(std::string(rest))) {
        out.emplace_back(rest);
        break;
      }
      // The last syllable break whose start fits with its hyphen; between letters only without one.
      const std::size_t done = line.size() - rest.size();
      std::size_t syllable = 0;
      for (const std::size_t at : syllables)
        if (at > done && at < line.size() && fits(std::string(rest.substr(0, at - done)) + "-"))
          syllable = at - done;
      if (syllable > 0) {
        out.push_back(std::string(rest.substr(0, syllable)) + "-");
        rest.remove_prefix(syllable);
        continue;
      }
      std::size_t end = 0, i = 0;
      bool hyphen = false;
      while (i < rest.size()) {
        model::utf::next(rest, i);
        if (i >= rest.size()) break;
        const bool joins = is_letter_byte(rest[i - 1]) && is_letter_byte(rest[i]);
        if (end > 0 && !fits(std::string(rest.substr(0, i)) + (joins ? "-" : ""))) break;
        end = i;
        hyphen = joins;
      }
      if (end == 0) end = rest.size();
      // A word is not broken before its last letter ("Frenc-h"): one more goes to the next line.
      if (hyphen && end < rest.size() && end > 1) {
        std::size_t after = end;
        model::utf::next(rest, after);
        if (after >= rest.size() || !is_letter_byte(rest[after])) {
          std::size_t back = end - 1;
          while (back > 0 && (static_cast<unsigned char>(rest[back]) & 0xC0) == 0x80) --back;
          if (back > 0 && is_letter_byte(rest[back - 1])) end = back;
        }
      }
      out.push_back(std::string(rest.substr(0, end)) + (hyphen && end < rest.size() ? "-" : ""));
      rest.remove_prefix(end);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
  }
  return out;
}

CellLines cell_lines(const PdfWriterContext& context, const std::vector<std::string>& texts,
                     const std::vector<float>& widths, float size, std::uint8_t face,
                     const d::Hyphenator* hyphenator) {
  CellLines cells(widths.size());
  for (std::size_t c = 0; c < widths.size() && c < texts.size(); ++c)
    cells[c] = broken_to_width(context, layout_wrapped_block(context, texts[c], size, face, widths[c]),
                               widths[c], size, face, hyphenator);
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

namespace {

struct ColumnMeasures {
  std::vector<float> natural, least;  // unbroken cells; widest word
  std::vector<float> body_least;      // the widest word of the body cells alone
};

ColumnMeasures measure_columns(const PdfWriterContext& context, const model::TableBlock& table,
                               float size_pt) {
  const std::size_t n = column_count(table);
  ColumnMeasures m{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
  auto consider = [&](const std::vector<std::string>& cells, std::uint8_t face, std::vector<float>* body) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      m.natural[c] = std::max(m.natural[c], measure_text_width(context, {}, cells[c], face, size_pt) + 0.01f);
      for (const auto& word : words_of(cells[c])) {
        const float width = measure_text_width(context, {}, word, face, size_pt);
        m.least[c] = std::max(m.least[c], width);
        if (body) (*body)[c] = std::max((*body)[c], width);
      }
    }
  };
  consider(table.headers, d::face_bold, nullptr);
  for (const auto& row : table.rows) consider(row, d::face_regular, &m.body_least);
  for (auto& width : m.natural) width = std::max(width, 0.01f);  // a column without cells
  return m;
}

float room_for(const PdfWriterContext& context, std::size_t columns, float gap) {
  return std::max(context.content_width_mm() - static_cast<float>(columns - 1) * gap, 1.0f);
}

float sum_of(const std::vector<float>& widths) {
  float total = 0;
  for (float width : widths) total += width;
  return total;
}

std::vector<float> distribute(const ColumnMeasures& m, float room) {
  const std::size_t n = m.natural.size();
  float total = sum_of(m.natural);
  if (total <= room) return m.natural;

  const float least_sum = sum_of(m.least);
  if (least_sum > room) {
    // The widest words do not fit side by side. The body's words keep whole while they fit; what
    // is left goes to the header words, the shortest wanting first, so that as few as can be
    // break (up to one level, the rest sharing it).
    const float body_sum = sum_of(m.body_least);
    std::vector<float> widths(n);
    if (body_sum <= room) {
      std::vector<float> wants(n);
      for (std::size_t c = 0; c < n; ++c) wants[c] = m.least[c] - m.body_least[c];
      std::vector<float> sorted = wants;
      std::sort(sorted.begin(), sorted.end());
      float left = room - body_sum, level = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const float rest = static_cast<float>(n - i);
        if (sorted[i] * rest > left) {
          level = left / rest;
          break;
        }
        left -= sorted[i];
        level = sorted[i];
      }
      for (std::size_t c = 0; c < n; ++c) widths[c] = m.body_least[c] + std::min(wants[c], level);
    } else {
      for (std::size_t c = 0; c < n; ++c)
        widths[c] = least_sum > 0 ? m.least[c] * room / least_sum : room / static_cast<float>(n);
    }
    return widths;
  }

  // The wide columns share what the others leave; every column keeps at least its widest word.
  const float average = room / static_cast<float>(n);
  float wide_sum = 0, other_sum = 0;
  for (float width : m.natural) (width > average ? wide_sum : other_sum) += width;
  std::vector<float> widths(n);
  total = 0;
  for (std::size_t c = 0; c < n; ++c) {
    widths[c] =
        m.natural[c] > average ? m.natural[c] * std::max(room - other_sum, 0.0f) / wide_sum : m.natural[c];
    widths[c] = std::max(widths[c], m.least[c]);
    total += widths[c];
  }
  if (total <= room) return widths;
  // Too wide after raising: the excess comes out of what columns hold beyond their widest word,
  // never below it, so no word runs into the next column.
  float slack = 0;
  for (std::size_t c = 0; c < n; ++c) slack += widths[c] - m.least[c];
  const float excess = total - room;
  for (std::size_t c = 0; c < n; ++c)
    if (slack > 0) widths[c] -= (widths[c] - m.least[c]) * std::min(excess / slack, 1.0f);
  return widths;
}

}  // namespace

std::vector<float> table_column_widths(const PdfWriterContext& context, const model::TableBlock& table,
                                       float size_pt, float gap_mm) {
  const float gap = gap_mm < 0 ? size_pt * mm_per_pt : gap_mm;
  const auto measures = measure_columns(context, table, size_pt);
  return distribute(measures, room_for(context, measures.natural.size(), gap));
}

TableFit fit_table(const PdfWriterContext& context, const model::TableBlock& table, float size_pt) {
  const float em = size_pt * mm_per_pt;
  const auto fits = [&](float size, float gap) {
    const auto measures = measure_columns(context, table, size);
    return sum_of(measures.least) <= room_for(context, measures.least.size(), gap);
  };
  if (fits(size_pt, em)) return {table_column_widths(context, table, size_pt, em), size_pt, em};
  // Half an em still keeps a clear space between the columns.
  const float least_size = 0.7f * size_pt;
  float size = size_pt;
  while (size > least_size && !fits(size, 0.5f * size * mm_per_pt)) size = std::max(size - 0.5f, least_size);
  const float gap = 0.5f * size * mm_per_pt;
  return {table_column_widths(context, table, size, gap), size, gap};
}

void draw_table_block(PdfWriterContext& context, const model::TableBlock& table, float body_size_pt,
                      const d::Hyphenator* hyphenator) {
  TableLayout layout;
  layout.rules = rules_for(exporting::table_style_variant(context.style).style);
  auto fit = fit_table(context, table, body_size_pt);
  const float size_pt = fit.size_pt;
  layout.widths = std::move(fit.widths);
  const std::size_t n = layout.widths.size();
  layout.gap = fit.gap_mm;
  layout.line = context.line_height(size_pt);
  layout.width = static_cast<float>(n - 1) * layout.gap;
  for (float width : layout.widths) layout.width += width;

  const bool has_header = !table.headers.empty();
  CellLines header;
  std::size_t header_lines = 0;
  if (has_header) {
    header = cell_lines(context, table.headers, layout.widths, size_pt, d::face_bold, hyphenator);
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
    rows.push_back(cell_lines(context, row, layout.widths, size_pt, d::face_regular, hyphenator));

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
  // The caption is kept with the last row: never alone at the head of the next page.
  const float caption_size = 0.85f * body_size_pt;
  const std::string caption = table.caption ? "  " + *table.caption : std::string();
  float caption_height = 0;
  if (table.caption) {
    const bool one_line =
        measure_text_width(context, {}, caption, d::face_italic, caption_size) <= context.content_width_mm();
    const std::size_t lines =
        one_line ? 1
                 : std::max<std::size_t>(layout_wrapped_block(context, caption, caption_size, d::face_italic,
                                                              context.content_width_mm())
                                             .size(),
                                         1);
    caption_height = static_cast<float>(lines) * context.line_height(caption_size);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    const std::size_t k = line_count(cells);
    const float height = static_cast<float>(k) * layout.line + (r + 1 == rows.size() ? caption_height : 0);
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

  if (table.caption) draw_wrapped_left_text(context, caption, caption_size, d::face_italic);
  // Half the book typography's body size, in a Large Print edition too.
  context.cursor_y_mm -= 0.5f * context.profile_base_size_pt() * mm_per_pt;
}

}  // namespace sorvel::print
