// The style rules of the paragraph and run markup: the flat page colour, small capitals, drop
// capitals and first paragraphs.
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

// The author's flat page colour on the body (or on chapter bodies only), with its ink; empty
// without one.
std::string page_colour_rule(const model::StyleProfile& profile);
// `span.small-caps`, with the typography's small-capitals tracking when it comes to something.
std::string small_caps_span_rule(const model::TypographySettings& typography);
// The profile's drop-capital letter, then the first paragraph's small capitals and upper-case line.
std::string drop_cap_and_first_paragraph_rules(const model::StyleProfile& profile);

// The body's line height inside a paragraph's own markup: the profile's multiplier, 1.4 when it
// has none.
double ebook_line_height(const model::TypographySettings& typography);

}  // namespace sorvel::exporting
