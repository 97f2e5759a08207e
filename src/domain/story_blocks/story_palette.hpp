// The colours and typeface a styled story block is drawn in (print and EPUB alike): the
// editorial collection, the social post's variant, the style's collection and its per-kind look,
// then the block's own; and whether the style draws a block styled at all.
#pragma once

#include <optional>

#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"
#include "model/story/presentation.hpp"

namespace sorvel::domain {

// Every block has one; the kinds without a per-kind key (epigraphs, verse, recipes...) take the
// editorial collection and the style's collection only.
model::StoryBlockPalette story_block_palette(const model::ContentNode& block,
                                             const std::optional<model::StoryBlocksStyle>& style);

// Whether the block is one of the eight kinds a card can be drawn for.
bool is_styled_story_kind(const model::ContentNode& block);

// The block's own choice, made first by the style: a styled collection, or a per-kind look that
// has an effect, draws every block of the eight styled kinds styled.
bool block_uses_styled_presentation(const model::ContentNode& block,
                                    const std::optional<model::StoryBlocksStyle>& style);

}  // namespace sorvel::domain
