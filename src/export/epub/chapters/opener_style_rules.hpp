// The style rules of the chapter opener: its box, title, number, subtitle and point-of-view line,
// sized from the profile's heading rules.
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

std::string chapter_opener_style_rules(const model::StyleProfile& profile);

// The author's colours of the opener's title and number lines, one rule a line; a colour that is
// not "#" and three or six hexadecimal digits gives way to the page decoration's ink, which also
// colours the subtitle and point-of-view lines. Empty when there is no colour to give.
std::string chapter_opener_colour_rules(const model::StyleProfile& profile);

}  // namespace sorvel::exporting
