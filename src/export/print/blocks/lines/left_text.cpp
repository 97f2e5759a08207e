#include "src/export/print/blocks/lines/left_text.hpp"

#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

std::vector<std::string> body_lines_at_width(const PdfWriterContext& context, std::string_view text,
                                             float size_pt, std::uint8_t face, float width_mm) {
  if (!context.font_table) return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(text)};
  return fonts::wrap_text_to_width(*context.font_table, text, size_pt, static_cast<fonts::FaceStyle>(face & 3),
                                   d::font_slot_for(d::TextSlot{}), width_mm, false, 0);
}

void draw_wrapped_left_text(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face) {
  const float column = context.content_width_mm();
  if (measure_text_width(context, {}, text, face, size_pt) <= column) {
    draw_aligned_line(context, text, size_pt, face, {}, Alignment::left);
    return;
  }
  auto lines = body_lines_at_width(context, text, size_pt, face, column);
  if (lines.empty()) lines.emplace_back(text);
  for (const auto& line : lines) draw_aligned_line(context, line, size_pt, face, {}, Alignment::left);
}

}  // namespace sorvel::print
