#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"

#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::print {

namespace {

float bottom_limit(const PdfWriterContext& context) {
  return context.margin_bottom_mm + context.note_reserve_mm;
}

}  // namespace

std::size_t lines_fitting_here(const PdfWriterContext& context, float advance, std::size_t line_count) {
  if (!(advance > 0)) return line_count;
  const float available = context.cursor_y_mm - bottom_limit(context) + 0.001f;
  std::size_t n = 0;
  float used = 0;
  while (n < line_count && used + advance <= available) {
    used += advance;
    ++n;
  }
  return n;
}

bool paragraph_moves_to_next_page(const PdfWriterContext& context, std::size_t line_count, float advance) {
  if (line_count == 0 || !(advance > 0) || at_page_top(context)) return false;
  const float capacity = (context.page_height_mm - context.margin_top_mm) - bottom_limit(context);
  const float available = context.cursor_y_mm - bottom_limit(context) + 0.001f;
  const std::size_t n = lines_fitting_here(context, advance, line_count);
  if (n == line_count) return false;
  if (advance * static_cast<float>(line_count) > capacity + 0.001f) return n == 0 && available < capacity;
  return !stays_with_room(line_count, n);
}

bool stays_with_room(std::size_t line_count, std::size_t room) {
  if (room >= line_count) return true;
  const std::size_t left_over = line_count - room == 1 ? 1 : 0;
  return room != 0 && room - left_over >= 2;
}

std::size_t room_to_stay(std::size_t line_count) {
  std::size_t room = 1;
  while (room < line_count && !stays_with_room(line_count, room)) ++room;
  return room;
}

void keep_paragraph_lines_together(PdfWriterContext& context, std::size_t line_count, float advance,
                                   bool rule_off) {
  if (line_count == 0 || rule_off) return;
  if (!face_for_slot(context, domain::TextSlot{}, domain::face_regular)) return;
  if (paragraph_moves_to_next_page(context, line_count, advance)) start_new_page(context);
}

}  // namespace sorvel::print
