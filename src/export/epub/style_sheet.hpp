// The EPUB style sheet built from a style profile.
#pragma once

#include <string>
#include <vector>

#include "model/style/style_profile.hpp"
#include "src/export/fonts/ebook_fonts.hpp"

namespace sorvel::exporting {

// `css_number`: two decimals, trailing zeros and point removed (0.5 -> "0.5", 2 -> "2").
std::string css_number(double value);
// Three decimals, trailing zeros and point removed; "-0" is "0".
std::string format_decimal_3(float value);

// The whole sheet: the embedded fonts' faces, the body, paragraph, opener and heading rules of the
// profile, the fixed rules of the block classes, the review-copy mark's rule with `arc`, the
// colophon page's with `colophon`. A body or heading face that an embedded Arabic face stands
// behind falls back to it.
std::string build_epub_style_sheet(const model::StyleProfile& profile, const std::vector<EbookFont>& fonts,
                                   bool arc, bool colophon);

}  // namespace sorvel::exporting
