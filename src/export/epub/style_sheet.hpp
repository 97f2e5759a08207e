// The EPUB style sheet built from the active style profile.
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

// `css_number`: two decimals, trailing zeros and point removed (0.5 -> "0.5", 2 -> "2").
std::string css_number(double value);
// The shortest decimal text that reads back as the same float (12 -> "12", 0.2625 -> "0.2625").
std::string shortest_number(float value);

// `body_fallback` follows the body and heading families: "serif", or an embedded face that
// carries a script the book's own fonts lack.
std::string epub_style_sheet(const model::StyleProfile& profile, bool arc, bool colophon, bool apparatus,
                             const char* body_fallback = "serif");

}  // namespace sorvel::exporting
