// Small pieces the block writers share: the style attributes, a compact block's spacing, a
// variant's class and an alignment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/text/style_attributes.hpp"

namespace sorvel::exporting {

// The tight spacing of a song or sign marked compact: no vertical padding, half-em margins;
// empty for any other block.
std::string compact_block_css(const model::ContentNode& node);

// The modifier class of a style variant: " {base}--{variant}", empty for the default variant.
std::string variant_class_suffix(std::string_view base, std::string_view variant, bool is_default);

// "text-align:{name};" for a given alignment name, else empty.
std::string text_align_css(const std::optional<std::string>& name);

}  // namespace sorvel::exporting
