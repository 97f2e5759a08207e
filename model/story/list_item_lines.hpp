// One item of a list as a line of text: "- text", or "n. text" for numbered lists, with a line
// feed. The Markdown and plain-text writers share the form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::model {

// The line for an item text already written as the format needs it (Markdown escapes it first).
std::string list_item_line_of_text(std::string_view list_style, std::size_t index, std::string_view text);

// The item's run texts joined as they are; `index` counts from 0.
std::string list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs);
// The same, two spaces in.
std::string nested_list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs);

}  // namespace sorvel::model
