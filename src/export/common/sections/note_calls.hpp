// Note calls that stand side by side in the text, so that the outputs can tell them apart.
#pragma once

#include <string_view>

#include "model/story/parts.hpp"

namespace sorvel::exporting {

// What stands between two calls side by side: "2,3,4", not "234", as print sets them.
inline constexpr std::string_view kNoteCallSeparator = ",";

// True when `next` is a footnote or endnote call that follows the call `before` with no blank
// between them; a call after a space or after a word is no neighbour.
bool note_calls_touch(const model::TextRun& before, const model::TextRun& next);

}  // namespace sorvel::exporting
