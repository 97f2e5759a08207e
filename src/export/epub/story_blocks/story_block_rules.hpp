// The style-sheet rules of the story blocks' classes (epigraph, letter, diary, flashback, dream,
// excerpt, song, sign, timeline, redacted, code, stat block, recipe, news article).
#pragma once

#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

// Each block's fixed look, from epigraphs to news articles. Flat colours only, no positioning.
std::string story_block_style_rules();

// The special blocks' paragraphs set flush, and left when the body has an alignment of its own
// (the parts these blocks align themselves keep their alignment).
std::string special_block_paragraph_rules(const model::StyleProfile& profile);

}  // namespace sorvel::exporting
