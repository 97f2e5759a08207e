// Tables: columns shared out by the length of their longest cell, cells wrapped to their
// column, rows kept whole and the header row repeated on every page the table continues on.
#pragma once

#include "model/story/story.hpp"
#include "src/domain/print/driver/composition.hpp"

namespace sorvel::print {

void draw_table(Composition& composition, const model::TableBlock& table);

}  // namespace sorvel::print
