// The words a reader sees in inline Markdown: what a Notion page's opening heading names it, and
// the alt text of a note's picture.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::persistence {

// Inline Markdown as a reader shows its words: escapes and the common entities resolved, code
// kept, emphasis, link and HTML markup dropped; a line break becomes one space.
std::string inline_plain_text(std::string_view inline_markdown);

// The inline Markdown of a picture's text, from the source of the picture ("![" onwards).
std::string_view picture_text_source(std::string_view picture);

}  // namespace sorvel::persistence
