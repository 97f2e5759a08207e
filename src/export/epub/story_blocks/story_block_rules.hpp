// The style-sheet rules of the story blocks' classes (epigraph, letter, diary, flashback, dream,
// excerpt, song, sign, timeline, redacted, code, stat block, recipe, news article).
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

// The rules, in the sheet's layout: their paragraphs set flush (and left when the body has an
// alignment of its own), then each block's fixed look. Flat colours only, no positioning.
std::string story_block_style_rules(const model::StyleProfile& profile);

}  // namespace sorvel::exporting
