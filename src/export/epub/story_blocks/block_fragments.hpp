// Small pieces the story-block writers share: the style attributes and a compact block's spacing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/story/story.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/text/style_attributes.hpp"

namespace sorvel::exporting {

// The tight spacing of a song or sign marked compact: no vertical padding, half-em margins.
std::string compact_block_css(const std::optional<bool>& compact);

}  // namespace sorvel::exporting
