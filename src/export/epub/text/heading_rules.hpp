// The EPUB's heading looks: the profile's heading rules laid over the built-in sizes of the three
// heading levels, and the h1 to h3 rules of the style sheet made from them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

// Levels 1, 2 and 3 (deeper rules style level 3; a later rule of a level replaces an earlier one).
// Alignment is kept only for left, center and right, a family only when not blank, and
// `tracking_em` holds the letter spacing to write (the rule's own, else the small-capitals
// tracking for a small-capitals rule), none when it comes to nothing.
std::array<model::HeadingStyleRule, 3> heading_records(const model::StyleProfile& profile);

// The font families the heading rules of levels 1, 2 and 3 name, in level order: of each level
// only its first rule counts, its family trimmed, a blank or repeated one adding nothing.
std::vector<std::string> heading_level_styles(const model::StyleProfile& profile);

// The h1, h2 and h3 rules; `heading_stack` is the font-family value of a heading without a family
// of its own. Part and volume titles stay centred under a left or right aligned h1.
std::string heading_level_rules(const model::StyleProfile& profile, const std::string& heading_stack);

}  // namespace sorvel::exporting
