// Where a paragraph's lines pass to a new page. A body paragraph is planned line by line so that
// no page begins with its last line alone (a widow) or ends with its first line alone (an
// orphan), and its end stays with what must follow it. Lists, quotations and the text of other
// blocks take the older whole-paragraph decision: they move whole when fewer than two of their
// lines would stay where they begin, and otherwise run on by the fit rule.
#pragma once

#include <cstddef>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// How many of `rest` lines stand on this page when `fitting` of them fit here and the rest fits on
// an empty page: all when all fit, else those that fit less the one that would go over alone,
// and none (the paragraph moves on) when fewer than two would stay.
std::size_t lines_kept_here(std::size_t rest, std::size_t fitting);

// The line indexes (ascending) before which a new page starts, for `line_count` lines of
// `line_height` mm from the cursor; `keep_after` is the room (mm) what follows needs below the last
// line, 0 for none. With `relax`, a paragraph that would move whole starts here when two or more
// of its lines fit. Moves nothing and records nothing.
std::vector<std::size_t> paragraph_page_breaks(const PdfWriterContext& context, float line_height,
                                               std::size_t line_count, float keep_after, bool relax);

// The same plan, its split recorded for the print-risk report when a recorder is attached.
std::vector<std::size_t> plan_paragraph_page_breaks(PdfWriterContext& context, float line_height,
                                                    std::size_t line_count, float keep_after, bool relax);

// How many of `line_count` lines of `advance` fit from the cursor above the bottom limit (a line
// that ends exactly on it fits).
std::size_t lines_fitting_here(const PdfWriterContext& context, float advance, std::size_t line_count);

// The whole-paragraph decision on the geometry alone: true when the paragraph must start on a new
// page. Nothing moves at the top of a page. A paragraph taller than a page moves only when not one
// line fits here.
bool paragraph_moves_to_next_page(const PdfWriterContext& context, std::size_t line_count, float advance);

// The rule of a paragraph whose breaks are not planned (a drop capital's, or one without a body
// font): with f whole lines of `advance` left above the bottom limit, it starts on a new page
// when f < 2, or when f < n and the next page would get fewer than two lines. Never at the top
// of a page.
bool moves_whole_by_simple_rule(const PdfWriterContext& context, std::size_t line_count, float advance);

// Whether a paragraph of `line_count` lines (no taller than a page) stays where `room` of its
// lines fit.
bool stays_with_room(std::size_t line_count, std::size_t room);

// Starts a new page when the whole-paragraph decision says so; no decision without lines, with
// the rule off or when no body font is loaded.
void keep_paragraph_lines_together(PdfWriterContext& context, std::size_t line_count, float advance,
                                   bool rule_off);

}  // namespace sorvel::print
