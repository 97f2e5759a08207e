// Contrast between two colour texts, as the accessibility and print checks compare it.
#pragma once

#include <string>
#include <string_view>

#include "src/domain/style/artwork.hpp"  // double_each_char, read_colour_text

namespace sorvel::domain {

// The WCAG 2 contrast ratio of two colour texts, 1 (none) to 21; text that is not a colour
// counts as black.
float contrast_ratio(std::string_view a, std::string_view b);

}  // namespace sorvel::domain
