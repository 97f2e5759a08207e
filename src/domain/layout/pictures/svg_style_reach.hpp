// Whether a drawing's CSS (a style sheet, a style attribute, a presentation attribute) would
// make a reading system fetch something, judged on the text as CSS reads it.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// The text with its comments gone (but for a "/*" inside a string or an unquoted "url(", which
// is part of it), its escapes decoded and its ASCII letters lowered: "u\72l(",
// "\75rl(" and "@\69mport" read as CSS reads them.
std::string css_as_read(std::string_view css);

// True for any "@import", any "image-set(" or "image(", and any "url(" or "src(" that names neither a
// "#fragment" nor an embedded raster picture ("data:image/png", jpeg, gif or webp).
bool css_reaches_outside(std::string_view css);

}  // namespace sorvel::domain
