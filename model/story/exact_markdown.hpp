// A block's runs in the Markdown the manuscript folder's copy is written in, which its reader
// gives back exactly: every character (the author's own mark characters escaped, line breaks and
// blanks at the block's ends as numeric character references) and every mark Markdown shows
// (bold, italic, struck through, code).
#pragma once

#include <string>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::model {

// Runs of the same shown marks are one span; at each change of marks the delimiters of the marks
// that change stand together ("**" bold, "*" italic, "~~" struck, "`" code). A block marker at
// the start ("#", ">", "- ", "+ ", "1. ", "--", "![") is escaped too, so no editor shows a block.
std::string exact_markdown_runs(const std::vector<TextRun>& runs);

}  // namespace sorvel::model
