// Spans of a line in the order the page shows them, for lines that hold right-to-left text.
#pragma once

#include <string>
#include <vector>

#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::domain {

// The line's text as the bidirectional algorithm sees it: a space after every span but the
// last that has its space after.
std::string join_span_text(const std::vector<StyledSpan>& spans);

// Copies of the spans in visual order; paragraph level 0 is left to right, 1 right to left.
// The characters inside a span keep their logical order.
std::vector<StyledSpan> visual_span_order(const std::vector<StyledSpan>& spans, int paragraph_level);

// The paragraph level the text's first strong character decides: 0 when it has none.
int detected_paragraph_level(const std::string& text);

// Whether the character can set left-to-right text at an odd level: a letter or number of a
// right-to-left script (the blocks of Unicode's classes R, AL and AN, unassigned points
// included) or a mark or control that opens right-to-left text.
bool opens_right_to_left(char32_t c);

// Whether the line holds a character at an odd (right-to-left) level.
bool has_right_to_left(const std::vector<StyledSpan>& spans, int paragraph_level);

std::vector<StyledSpan> copy_spans_in_visual_order(const std::vector<StyledSpan>& spans,
                                                   const std::vector<std::size_t>& order);

}  // namespace sorvel::domain
