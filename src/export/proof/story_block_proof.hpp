// The book a story-block proof typesets: a copy of the saved book whose only section is the
// block's own section holding that block alone (a listening cue keeps its playlist, hidden),
// so the block is set exactly as the print composition sets it in place.
#pragma once

#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

// "The selected block was not found in the saved manuscript." or "The selected block ID is
// ambiguous." when the identifier names no block or several (box-set books included).
Result<model::Book> isolate_story_block(const model::Book& book, const std::string& node_id);

}  // namespace sorvel::exporting
