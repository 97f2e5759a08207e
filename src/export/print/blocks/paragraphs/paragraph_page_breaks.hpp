// Where a paragraph's lines pass to a new page: never one first line alone at the foot of a page
// nor one last line alone at the head of the next, and the paragraph's end kept with what must
// follow it.
#pragma once

#include <cstddef>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The line indexes (ascending, from 0) before which a new page begins, for `line_count` lines of
// `line_height` set from the cursor. `keep_after` is the room that must stay below the last line
// on its page (0 for none); `relax` lets a paragraph that would move whole start here when two or
// more lines fit. Moves nothing and starts no page.
std::vector<std::size_t> plan_paragraph_page_breaks(const PdfWriterContext& context, float line_height,
                                                    std::size_t line_count, float keep_after, bool relax);

}  // namespace sorvel::print
