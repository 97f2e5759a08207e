/*
 * Sets single lines at the cursor through the writer context's drawing calls, and measures the
 * width left beside a band. Both drawing functions may turn the page before they draw, and leave
 * the cursor one line lower.
 */
#include "src/export/print/context/line_placements.hpp"

#include <algorithm>

namespace sorvel::print {

void draw_line_aligned_by_word(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                             const domain::TextSlot& slot, std::string_view alignment_word) {
  draw_aligned_line(context, text, size_pt, face, slot, alignment_from_word(alignment_word));
}

void draw_centered_line_in_band(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                               float box_left_mm, float box_width_mm) {
  const domain::TextSlot body{};
  const float width = measure_text_width(context, body, text, face, size_pt);
  const float height = context.line_height(size_pt);
  // Comes before x is worked out, because a page turn swaps the inner and outer margins and so
  // changes margin_left_mm.
  ensure_line_room(context, height);
  // A 60 mm line in a 40 mm box would get an offset of -10; the inner max holds it at the box's
  // left edge.
  const float x = std::max(context.margin_left_mm, box_left_mm + std::max(0.0f, (box_width_mm - width) * 0.5f));
  draw_text_at_position(context, text, size_pt, face, body, x, context.cursor_y_mm);
  context.cursor_y_mm -= height;
}

float free_width_beside_band(const PdfWriterContext& context, float left_mm, float right_mm, bool wider_side) {
  const float content = context.content_width_mm();
  if (!wider_side) return content - (right_mm - left_mm);
  return std::max(std::max(0.0f, left_mm - context.margin_left_mm),
                  std::max(0.0f, content + context.margin_left_mm - right_mm));
}

}  // namespace sorvel::print
