// The look of a styled story block: the four built-in collections, colours and typefaces, and
// laying a block's presentation over a palette.
#pragma once

#include <string>
#include <string_view>

#include "model/story/parts.hpp"

namespace sorvel::model {

struct StoryBlockPalette {
  std::string ink;
  std::string paper;
  std::string accent;
  std::string typeface;
  bool operator==(const StoryBlockPalette&) const = default;
};

// "#" and six hexadecimal digits, nothing else.
bool is_story_block_colour(std::string_view text);
bool is_story_block_typeface(std::string_view text);
bool is_story_block_collection(std::string_view text);

// The row of a collection; every other name gives the editorial row.
StoryBlockPalette collection_palette(std::string_view collection);

// The collection first (it replaces all four entries), then single colours and the typeface,
// each only when it is a value that takes effect.
void apply_story_block_presentation(StoryBlockPalette& palette,
                                    const StoryBlockPresentation& presentation);

bool presentation_has_effect(const StoryBlockPresentation& presentation);

}  // namespace sorvel::model
