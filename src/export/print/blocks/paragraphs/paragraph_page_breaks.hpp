// Whether a paragraph starts on a new page so that its first line is not stranded at the foot
// of a page: it moves whole when fewer than two of its lines would stay where it begins (a
// three-line paragraph with room for two moves too); otherwise its lines run on by the fit rule.
#pragma once

#include <cstddef>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// How many of `line_count` lines of `advance` fit from the cursor above the bottom limit (a line
// that ends exactly on it fits).
std::size_t lines_fitting_here(const PdfWriterContext& context, float advance, std::size_t line_count);

// The keep decision on the geometry alone: true when the paragraph must start on a new page.
// Nothing moves at the top of a page. A paragraph taller than a page moves only when not one line
// fits here. A paragraph after a heading is decided the same way.
bool paragraph_moves_to_next_page(const PdfWriterContext& context, std::size_t line_count, float advance);

// Whether a paragraph of `line_count` lines (no taller than a page) stays where `room` of its
// lines fit, and the least room with which it stays: what a heading before it keeps below itself,
// so that the heading never stands alone at the foot of a page its paragraph leaves.
bool stays_with_room(std::size_t line_count, std::size_t room);
std::size_t room_to_stay(std::size_t line_count);

// Starts a new page when the decision says so; no decision without lines, with the rule off or
// when no body font is loaded.
void keep_paragraph_lines_together(PdfWriterContext& context, std::size_t line_count, float advance,
                                   bool rule_off);

}  // namespace sorvel::print
