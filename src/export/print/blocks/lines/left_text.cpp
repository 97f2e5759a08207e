/*
 * Breaks plain text into lines in the body slot and draws it flush left. Both other wrapping
 * functions end in wrap_body_text, which either measures with the loaded fonts or packs words by a
 * character count. They differ in where that count comes from and in how they treat an empty text
 * or a missing width.
 */
#include "src/export/print/blocks/lines/left_text.hpp"

#include <algorithm>

#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

std::vector<std::string> wrap_body_text(const PdfWriterContext& context, std::string_view text,
                                        std::size_t line_length, float width_mm, std::uint8_t face,
                                        float size_pt) {
  const auto body = d::font_slot_for(d::TextSlot{});
  // Without a font set for the body slot there is nothing to measure with, so `line_length`
  // decides the breaks and the width, face and size go unused.
  if (!context.font_table || !font_set_for_slot(*context.font_table, body))
    return wrap_words_by_length(text, line_length);
  // Only the two low bits of `face` choose the style; higher bits are dropped.
  return fonts::wrap_text_to_width(*context.font_table, text, size_pt,
                                   static_cast<fonts::FaceStyle>(face & 3), body, width_mm, false, 0);
}

std::vector<std::string> layout_wrapped_block(const PdfWriterContext& context, std::string_view text,
                                              float size_pt, std::uint8_t face, float width_mm) {
  if (text.empty()) return {};
  return wrap_body_text(context, text, characters_per_line(width_mm, size_pt), width_mm, face, size_pt);
}

std::vector<std::string> wrap_text_to_lines(const PdfWriterContext& context, std::string_view text,
                                            std::size_t estimate, float width_mm, float size_pt) {
  // Written as a negation so that a NaN width also takes the one-line path.
  if (!(width_mm > 0)) {
    if (text.empty()) return {};
    return {std::string(text)};
  }
  // An estimate of 0 is raised to 1, because a limit of 0 would turn off wrapping in the fallback;
  // with 1, each word gets its own line.
  return wrap_body_text(context, text, std::max<std::size_t>(estimate, 1), width_mm, d::face_regular,
                        size_pt);
}

void draw_wrapped_left_text(PdfWriterContext& context, std::string_view text, float size_pt,
                            std::uint8_t face) {
  const float column = context.content_width_mm();
  if (measure_text_width(context, {}, text, face, size_pt) <= column) {
    draw_aligned_line(context, text, size_pt, face, {}, Alignment::left);
    return;
  }
  auto lines = layout_wrapped_block(context, text, size_pt, face, column);
  // A text of blanks wider than the column can wrap to no line at all; it is then drawn whole as
  // one line.
  if (lines.empty()) lines.emplace_back(text);
  for (const auto& line : lines) draw_aligned_line(context, line, size_pt, face, {}, Alignment::left);
}

}  // namespace sorvel::print
