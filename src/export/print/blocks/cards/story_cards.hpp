// Story blocks in print that have no plain form of their own: the eight styled kinds as cards
// in their palette (the styled renderer), verse and the other text-like kinds as their parts set
// in the flow, with their alignment, face and indent.
#pragma once

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// An error only for a picture the book may not print.
Result<void> draw_story_card(Composition& composition, const model::ContentNode& block);

}  // namespace sorvel::print
