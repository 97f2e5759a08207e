// The style rules of the chapter opener: its box, title, number, subtitle and point-of-view line,
// sized from the profile's heading rules.
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

std::string chapter_opener_style_rules(const model::StyleProfile& profile);

}  // namespace sorvel::exporting
