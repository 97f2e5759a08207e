// A table in the Markdown copy as a Markdown editor may leave it: cells padded to the column
// width, an alignment row of its own. Read by its rows and cells, not by its spacing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::commands::portable {

// `copy` with its table lines written again as `written` (the book's table as the copy writes
// it) writes them: each cell trimmed, one blank either side of each bar, and the book's alignment
// row in place of the copy's (alignment is the book's: the copy does not carry it back). None when
// `copy` starts with no table of as many columns, or `written` is not in that form itself (a
// cell holding a bar or blanks at its ends could not be told from the spacing).
std::optional<std::string> as_written_table(std::string_view copy, std::string_view written);

}  // namespace sorvel::commands::portable
