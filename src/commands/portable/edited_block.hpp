// A book block the author edited in the copy, read back as that block: the book's block (its kind,
// id and every field the copy does not show) with the changed text, found when the change lies
// inside one of its texts and the block so changed writes exactly what the copy holds.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "model/story/story.hpp"

namespace sorvel::commands::portable {

// `written` is the block as the copy shows it, `copy` what the copy now holds in its place;
// `writes_copy` tells whether a changed block shows exactly as `copy`.
std::optional<model::ContentNode> edited_book_block(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy);

}  // namespace sorvel::commands::portable
