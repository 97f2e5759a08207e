// The plain (not styled) EPUB markup of the story blocks an author places in the narrative:
// epigraphs, letters, diary entries, flashbacks, dreams, excerpts, songs, signs, timelines,
// redacted passages, code listings, stat blocks, recipes and news articles. Each is a small block
// of semantic markup whose look comes from the style sheet's classes; it is valid XHTML and HTML.
#pragma once

#include <optional>
#include <string>

#include "model/story/story.hpp"
#include "src/export/epub/node_markup.hpp"

namespace sorvel::exporting {

// The markup of the block, or nothing when the block is not one of these kinds.
std::optional<std::string> story_block_xhtml(const model::ContentNode& node, MarkupContext& context);

}  // namespace sorvel::exporting
