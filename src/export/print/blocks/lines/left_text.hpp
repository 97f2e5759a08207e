// Plain text set flush left in the body font at the page's left margin: one line when it fits
// the column, else wrapped to it (table captions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// A plain text as lines of the body slot: wrap_body_text at the width (no line for an empty or
// blank text), or, with no width, the whole text as one line (none when it is empty).
std::vector<std::string> wrap_text_to_lines(const PdfWriterContext& context, std::string_view text,
                                            std::size_t estimate, float width_mm, float size_pt);

void draw_wrapped_left_text(PdfWriterContext& context, std::string_view text, float size_pt,
                            std::uint8_t face);

// The text broken into lines that fit `width_mm` in the body slot's face (bold, italic and bold
// italic fall back as measuring does); a word wider than the width stands alone. When the body
// slot has no font set, the words are packed into lines of at most `line_length` bytes instead.
std::vector<std::string> wrap_body_text(const PdfWriterContext& context, std::string_view text,
                                        std::size_t line_length, float width_mm, std::uint8_t face,
                                        float size_pt);

// A block of plain text (a table cell, a caption) as lines that fit `width_mm` in the body slot's
// face at the size: wrap_body_text, with the line length the width holds at 0.45 em a character
// when no body font is loaded. An empty text has no line.
std::vector<std::string> layout_wrapped_block(const PdfWriterContext& context, std::string_view text,
                                              float size_pt, std::uint8_t face, float width_mm);

}  // namespace sorvel::print
