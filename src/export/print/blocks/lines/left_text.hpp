// Plain text set flush left in the body font at the page's left margin: one line when it fits
// the column, else wrapped to it (table captions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

void draw_wrapped_left_text(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face);

// The text broken at the width in the body font's face; no font loaded: the text as one line.
std::vector<std::string> body_lines_at_width(const PdfWriterContext& context, std::string_view text,
                                             float size_pt, std::uint8_t face, float width_mm);

}  // namespace sorvel::print
