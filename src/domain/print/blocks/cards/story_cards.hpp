// Story blocks in print (letters, messages, signs, documents, posts and the rest): their text
// parts and pictures in reading order set inside a tinted card with a thin border; a block
// taller than its page goes on in a card of its own on each following page.
#pragma once

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "src/domain/print/driver/composition.hpp"

namespace sorvel::print {

// An error only for a picture the book may not print.
Result<void> draw_story_card(Composition& composition, const model::ContentNode& block);

}  // namespace sorvel::print
