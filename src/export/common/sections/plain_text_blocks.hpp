// Lists and verse as plain text: two spaces in, one line feed after each line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::exporting {

// One item: "  n. text" for a numbered or ordered list, "  - text" otherwise, the runs' texts as
// they are.
std::string plain_text_list_item(const model::ListBlock& list, std::size_t number,
                                 const std::vector<model::TextRun>& runs);
// Every item of `list`, numbered from `first_number` upward; empty for a list without items.
std::string plain_text_list_lines(const model::ListBlock& list, std::size_t first_number);
// Every line as "  line"; empty for no lines.
std::string indented_verse_lines(const std::vector<std::string>& lines);

}  // namespace sorvel::exporting
