// Small pieces the story-block writers share: the style attribute of a block and its runs with
// the book's hyphenation exceptions kept whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/story/story.hpp"
#include "src/export/epub/node_markup.hpp"

namespace sorvel::exporting {

// " style=\"{css}\"", or nothing for no CSS.
std::string style_attribute_of(const std::string& css);

// CSS added to a style attribute, inside its quotes when there is one, with a ";" between them
// when the first part does not end with one.
std::string merge_style_attribute(const std::string& attribute, const std::string& css);

// "line-height:{m};" for a multiplier that is present, finite and above 0: to the nearest 0.05,
// then the nearest hundredth, kept within 0.9 to 2.5. Empty otherwise.
std::string line_height_css(const std::optional<float>& multiplier);

// The tight spacing of a song or sign marked compact: no vertical padding, half-em margins.
std::string compact_block_css(const std::optional<bool>& compact);

// The runs' inline markup with every occurrence of the book's hyphenation exceptions wrapped in
// a span that is neither hyphenated nor broken; exactly the plain markup when the book has none.
std::string runs_xhtml_keeping_exceptions(const std::vector<model::TextRun>& runs, MarkupContext& context);

}  // namespace sorvel::exporting
