// A table of the manuscript as a Word table: a grid of cells, its header row bold and marked to
// repeat on each page, and its caption in a "Caption" paragraph after it, as Word places one.
#pragma once

#include <string>

#include "model/story/story.hpp"

namespace sorvel::exporting {

std::string docx_table(const model::TableBlock& table);

}  // namespace sorvel::exporting
