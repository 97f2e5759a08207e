// Story blocks in print (letters, messages, signs, documents, posts and the rest): their text
// parts in reading order set inside a tinted card with a thin border; a card taller than a page
// continues on the next pages without its tint.
#pragma once

#include "model/story/story.hpp"
#include "src/domain/print/driver/composition.hpp"

namespace sorvel::print {

void draw_story_card(Composition& composition, const model::ContentNode& block);

}  // namespace sorvel::print
