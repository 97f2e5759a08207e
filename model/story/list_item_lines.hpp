// One item of a list as a line of text: "- text", or "n. text" for numbered lists, with a line
// feed. The Markdown writer's list lines; the item's words are not escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::model {

// The item's run texts joined as they are; `index` counts from 0.
std::string list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs);
// The same, two spaces in.
std::string nested_list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs);

}  // namespace sorvel::model
