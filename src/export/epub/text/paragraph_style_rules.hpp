// The style rules of the paragraph and run markup: drop capitals, first paragraphs, the run
// classes and the flat page colour. Appended to the EPUB style sheet of the profile.
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

std::string paragraph_style_rules(const model::StyleProfile& profile);

// The body's line height as the sheet writes it: the profile's multiplier, 1.4 when it has none.
double ebook_line_height(const model::TypographySettings& typography);

}  // namespace sorvel::exporting
