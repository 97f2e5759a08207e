// Whether a drawing's CSS (a style sheet, a style attribute, a presentation attribute) would
// make a reading system fetch something, judged on the text as CSS reads it.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// The CSS escape whose backslash stands at `at`: the text it stands for (UTF-8; empty for a
// backslash before a line break or at the end) and where it ends. Up to six hex digits and one
// blank after them name a code point; any other character stands for itself.
struct CssEscape {
  std::string text;
  std::size_t end = 0;
};
CssEscape css_escape(std::string_view css, std::size_t at);

// The text with its comments gone (but for a "/*" inside a string or an unquoted "url(", which
// is part of it), its escapes decoded and its ASCII letters lowered: "u\72l(",
// "\75rl(" and "@\69mport" read as CSS reads them.
std::string css_as_read(std::string_view css);

// True for any "@import", any "image-set(" or "image(", and any "url(" or "src(" that names neither a
// "#fragment" nor an embedded raster picture ("data:image/png", jpeg, gif or webp).
bool css_reaches_outside(std::string_view css);

// True for a "url(" in a text no renderer reads as CSS (a label, an editor's note) that names
// neither a "#fragment" nor an embedded raster picture: a function's name in its words is not.
bool text_names_outside_address(std::string_view text);

// Whether a renderer reads the attribute as CSS: `style` and the presentation attributes.
bool read_as_css(std::string_view attribute);

}  // namespace sorvel::domain
