// One-line placements beside draw_aligned_line: a line aligned by the book's alignment word, a
// line centred in a box of the page's width, and the room a band leaves the text beside it.
#pragma once

#include <string_view>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// One line aligned by the word ("left", "right", anything else centred), without tracking.
void draw_line_aligned_by_word(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                             const domain::TextSlot& slot, std::string_view alignment_word);

// One line of the body slot centred in the box from `box_left_mm`, `box_width_mm` wide, after
// the fit rule; a line wider than the box starts at its left edge, never left of the margin.
// Lowers the cursor by the line height.
void draw_centered_line_in_band(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                               float box_left_mm, float box_width_mm);

// The text width a band from `left_mm` to `right_mm` leaves: the wider side alone when
// `wider_side` is set, else the content width less the band.
float free_width_beside_band(const PdfWriterContext& context, float left_mm, float right_mm, bool wider_side);

}  // namespace sorvel::print
