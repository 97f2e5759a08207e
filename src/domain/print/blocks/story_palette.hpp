// The colours and typeface a styled story block is printed in: the editorial collection, the
// social post's variant, the style's collection and its per-kind look, then the block's own.
#pragma once

#include <optional>

#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/story_blocks/presentation.hpp"

namespace sorvel::print {

// None for the kinds that are not styled story blocks (epigraphs, verse, recipes...).
std::optional<domain::StoryBlockPalette> story_block_palette(const model::ContentNode& block,
                                                             const std::optional<model::StoryBlocksStyle>& style);

}  // namespace sorvel::print
