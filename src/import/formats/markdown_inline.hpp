// The inline marks of a line of Markdown read back into text runs: "*" and "_" italic, "**" and
// "__" bold, "~~" struck through, "`" code, as the manuscript Markdown writer puts them around a
// run's text (and as Markdown editors write them). A delimiter with no partner, one between two
// spaces, and "_" inside a word are text; a backslash keeps the ASCII punctuation after it as
// text, and "&#N;" or "&#xH;" stands for the character N (the copy's blanks at a block's ends).
#pragma once

#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::importers {

std::vector<model::TextRun> markdown_inline_runs(std::string_view text);

}  // namespace sorvel::importers
