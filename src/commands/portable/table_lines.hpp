// A table in the Markdown copy as a Markdown editor may leave it: cells padded to the column
// width, an alignment row of its own. Read by its rows and cells, not by its spacing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::commands::portable {

// `copy` with its table lines written again as `written` (the book's table as the copy writes
// it, its header line then its rows holding `cells`) writes them: a row holding the cells of one
// of the book's in that row's own line, any other with each cell trimmed and one blank either
// side of each bar, and the book's alignment row in place of the copy's (alignment is the book's:
// the copy does not carry it back). Cells end only at bars no backslash escapes. None when `copy`
// starts with no table of as many columns.
std::optional<std::string> as_written_table(std::string_view copy, std::string_view written,
                                            const std::vector<std::vector<std::string>>& cells);

}  // namespace sorvel::commands::portable
