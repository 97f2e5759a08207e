// A table in the Markdown copy as a Markdown editor may leave it: cells padded to the column
// width, an alignment row of its own. Read by its rows and cells, not by its spacing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::commands::portable {

// A bar the editor escaped inside a cell, while the table's lines are read (a character no
// author's text holds: Unicode keeps it for a program's own use).
inline constexpr std::string_view kCellBar = "\xEF\xB7\x90";  // U+FDD0

// `copy` with its table lines written again as `written` (the book's table as the copy writes
// it, its header line then its rows holding `cells`) writes them: a row holding the cells of one
// of the book's in that row's own line, any other with each cell trimmed, one blank either side
// of each bar and an escaped bar as `kCellBar` but where the book's own backslashed bars stand (in the
// cell of the book's row it is, in its column: the bars the two share and any in their words; or
// in a cell holding a whole book cell with one), which stay as written, and a cell an editor escaped
// (`2\*3`) that reads as a book cell of its column written as that cell (a row of other
// columns than the header's as it stands), and the book's alignment row in place of the copy's (alignment is
// the book's: the copy does not carry it back), the writer's own for a column added or removed. Cells end
// only at bars no backslash escapes. None when `copy` starts with no table (a header line and an alignment
// row of as many cells).
std::optional<std::string> as_written_table(std::string_view copy, std::string_view written,
                                            const std::vector<std::vector<std::string>>& cells);

// A table read from such lines with each `kCellBar` its cell's bar again.
void with_cell_bars(model::ContentNode& node);

}  // namespace sorvel::commands::portable
