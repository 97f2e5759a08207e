// A block's runs in the Markdown the manuscript folder's copy is written in, which its reader
// gives back exactly: every character (the author's own mark characters escaped, line breaks and
// blanks at the block's ends as numeric character references) and every mark Markdown shows
// (bold, italic, struck through, code).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::model {

// Runs of the same shown marks are one span; at each change of marks the delimiters of the marks
// that change stand together ("**" bold, "*" italic, "~~" struck, "`" code). A block marker at
// the start ("#", ">", "|", "- ", "+ ", "1. ", "--", "![") is escaped too, so no editor shows a
// block; the "." of a numbered item's ". " is written as a reference ("1&#46; "), as the reader
// takes "1\. " for an item too.
std::string exact_markdown_runs(const std::vector<TextRun>& runs);

// An empty paragraph's line: a lone backslash, which a paragraph's own backslash never is
// (it is written doubled).
inline constexpr std::string_view kExactEmptyParagraph = "\\";

// A text without marks (a title, heading, attribution or verse line) written the same way.
std::string exact_markdown_text(std::string_view text);

}  // namespace sorvel::model
