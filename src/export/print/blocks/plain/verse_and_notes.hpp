// The plain print form of a verse and of a written note (when the style does not print them as
// styled cards): a verse line by line in italic, each line whole, an overlong one noted for the
// page score; a note set narrower in the note's own hand, with its author below.
#pragma once

#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

void draw_verse_block(Composition& composition, const model::VerseBlock& verse);
void draw_written_note(Composition& composition, const model::WrittenNote& note, bool centered);

}  // namespace sorvel::print
