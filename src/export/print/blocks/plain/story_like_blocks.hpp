// The plain print forms of the blocks that imitate a document inside the story or set a passage
// apart (letters, diary entries, flashbacks and dreams, excerpts, songs, signs, timelines,
// redacted passages, code, stat blocks, recipes, news articles, conversations): lines and
// paragraphs in the flow, no card; a social post alone keeps its own plain card. Blocks the
// style draws styled never come here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// Space in multiples of the profile's base size between the parts of a plain block, Large Print
// or not, at the top of a page too.
void plain_block_spacing_b(Composition& composition, float multiple);

// False when the block is not one of these kinds (nothing drawn).
bool draw_plain_story_block(Composition& composition, const model::ContentNode& block, bool centred);

// The lines of a code block: split at line feeds, a carriage return before a line feed dropped
// with it; a final line feed adds no empty line, and an empty code has none.
std::vector<std::string> code_block_lines(std::string_view code);

// The label then the text on one line when they fit the column; otherwise the text alone is
// wrapped to the room beside the label and hangs there, or, when less than an em would be left
// beside it, label and text wrap whole as plain text.
void draw_label_value_line(PdfWriterContext& context, std::string_view label, std::string_view text,
                           float size_pt);

}  // namespace sorvel::print
