// How tall a chapter's ordinary opening stands before its text begins: header picture, number,
// point-of-view line, title and subtitle. The section walker keeps the whole opening on one page
// with the chapter's first lines.
#pragma once

#include <cstdint>
#include <optional>

#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// Millimetres; `number` is the number the opening will print (none for an unnumbered chapter).
float chapter_heading_height(Composition& composition, const model::Chapter& chapter,
                             std::optional<std::uint32_t> number);

}  // namespace sorvel::print
