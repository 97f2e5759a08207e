// The author's texts as literal Markdown: a text placed into the Bible's Markdown file reads back
// as the same plain text, never as Markdown syntax of its own.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::persistence {

// CR LF pairs, then lone CRs, become line feeds.
std::string normalize_line_ends(std::string_view text);

// A backslash before each of ! # & * < > [ \ ] _ ` | ~, wherever it stands.
std::string escape_markdown_specials(std::string_view text);

// One line: line ends normalised, each line feed a space, the specials escaped; not trimmed.
std::string markdown_inline_text(std::string_view text);

// One line of a block: the specials escaped, a leading list or underline marker escaped, and the
// leading run of spaces and tabs written as character references so that it cannot start a code
// block.
std::string escape_markdown_line(std::string_view line);

// A multi-line text: line ends normalised, white space (and a byte-order mark) trimmed at both
// ends, each line escaped, and a single break inside a paragraph kept as a hard break. A blank
// text gives an empty one.
std::string markdown_block_text(std::string_view text);

}  // namespace sorvel::persistence
