/*
 * Draws what surrounds the text of a page: its notes, its folio and its running head.
 * draw_page_furniture works on the current page and also stores the label and whether the folio
 * was printed in that page's record. Positions come from the context's margins and bleed, and
 * cursor_y_mm is not touched.
 */
#include "src/domain/print/furniture/page_furniture.hpp"

#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

void draw_page_notes(PdfWriterContext& context) {
  if (context.page_notes.empty()) return;
  const float size = context.note_size_pt > 0 ? context.note_size_pt : context.base_size_pt() * 0.8f;
  const float line = context.line_height(size);
  // Notes run downwards from the top of the reserved strip. With a 20 mm margin and a 15 mm
  // reserve, y starts at 35, the rule lies at 33.5 and the first note begins at 31, so the reserve
  // has to cover these 4 mm as well.
  float y = context.margin_bottom_mm + context.note_reserve_mm;
  // The separator: a short rule a little above the first note.
  y -= 1.5f;
  draw_rule(context, context.margin_left_mm, y, context.margin_left_mm + context.content_width_mm() / 3, y,
            0.4f);
  y -= 2.5f;
  for (const auto& note : context.page_notes) {
    std::string text = note.marker.empty() ? std::string() : note.marker + ". ";
    for (const auto& run : note.runs) text += run.text;
    std::vector<std::string> lines;
    if (context.font_table) {
      lines = fonts::wrap_text_to_width(*context.font_table, text, size, fonts::FaceStyle::Regular,
                                        {fonts::SlotKind::Body, 0, 0}, context.content_width_mm(), false, 0);
    }
    if (lines.empty()) lines.push_back(text);
    for (const auto& text_line : lines) {
      // y moves to the bottom of the line first; the baseline then sits 0.2 of a line above it.
      y -= line;
      draw_text_at(context, text_line, size, d::face_regular, {}, context.margin_left_mm, y + line * 0.2f);
    }
  }
}

void draw_page_furniture(PdfWriterContext& context) {
  draw_page_notes(context);
  auto& record = context.current_page();
  // Stored before the blank test, so blank pages carry a label too although none is printed on
  // them.
  record.label = page_label(context);
  if (record.blank) return;
  const float size = context.base_size_pt() * 0.85f;
  if (context.show_folio) {
    // Measured from the trimmed edge, not the sheet's: with a 3 mm bleed and a 20 mm margin the
    // baseline is at 3 + 17 × 0.45 = 10.65 mm.
    float y = context.bleed_mm + (context.margin_bottom_mm - context.bleed_mm) * 0.45f;
    float width = measure_text_width(context, {}, record.label, d::face_regular, size);
    float x = context.margin_left_mm + (context.content_width_mm() - width) * 0.5f;
    draw_text_at(context, record.label, size, d::face_regular, {}, x, y);
    record.folio_printed = true;
  }
  if (context.show_running_heads && context.in_body_matter && !context.page_opens_chapter &&
      !context.page_suppresses_head) {
    // Even page counts take the left-hand head and odd ones the right-hand; an empty head prints
    // nothing.
    const std::string& head =
        context.page_count % 2 == 0 ? context.running_head_left : context.running_head_right;
    if (!head.empty()) {
      float y = context.page_height_mm - context.bleed_mm - (context.margin_top_mm - context.bleed_mm) * 0.5f;
      float width = measure_text_width(context, {}, head, d::face_italic, size);
      float x = context.margin_left_mm + (context.content_width_mm() - width) * 0.5f;
      draw_text_at(context, head, size, d::face_italic, {}, x, y);
    }
  }
}

}  // namespace sorvel::print
