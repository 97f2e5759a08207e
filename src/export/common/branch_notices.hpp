// The branch notice put in front of texts that leave the program beside an export (the metadata
// sheet and checklist of a publishing package), so that they too name the branch they came from.
#pragma once

#include <string>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// "<identity title>\n<notice>\n\n<text>", or the text as it is for a book without an identity.
// A book without an identity gets its own text back, moved, not copied.
std::string text_branch_notice(const model::Book& book, std::string text);

// The same notice as a Markdown quote ("> <title>\n>\n> <notice>\n\n<text>"), the title's ASCII
// punctuation escaped with a backslash; or the text as it is.
std::string markdown_branch_notice(const model::Book& book, std::string text);

}  // namespace sorvel::exporting
