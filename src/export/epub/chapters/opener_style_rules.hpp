// The style rules of the chapter opener: its box and sink, the decoration's gap, the title,
// number, chapter text, subtitle and point-of-view lines, sized from the heading records.
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

// The font-family values of the sheet, each made by `css_font_family_value`.
struct SheetFontStacks {
  std::string body;
  std::string heading;
  std::string chapter_title;
  std::string chapter_number;
};

// The four stacks of a profile; `body_fallback` stands behind the body and heading families.
SheetFontStacks sheet_font_stacks(const model::StyleProfile& profile, const std::string& body_fallback);

// The opener's sink in em: whole body lines (at most 20), at most 8em; 0 without a sink.
double opener_sink_em(const model::StyleProfile& profile);

// From `.chapter-opener` to the author's opener colours, in the sheet's order.
std::string chapter_opener_style_rules(const model::StyleProfile& profile, const SheetFontStacks& stacks);

// The author's colours of the opener's title and number lines, one rule a line; a colour that is
// not "#" and three or six hexadecimal digits gives way to the page decoration's ink, which also
// colours the subtitle and point-of-view lines. Empty when there is no colour to give.
std::string chapter_opener_colour_rules(const model::StyleProfile& profile);

}  // namespace sorvel::exporting
