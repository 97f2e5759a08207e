// The field checks of a story block that arrives from outside the book file (a suggested edit):
// list and text sizes, identifier shapes, closed vocabularies, the comment thread of a social
// post and the redacted ranges of a story document. Works on the parsed value, before any
// record is read from it.
#pragma once

#include "json/value.hpp"

namespace sorvel::domain {

inline constexpr std::size_t kStoryBlockTextLimit = 20000;  // UTF-16 code units
inline constexpr std::size_t kStoryBlockListLimit = 10000;  // elements

// True when the block passes every rule; false at the first broken one. A value that is not an
// object is refused, and every text and list anywhere in the block is held to the same limits,
// whatever its kind.
bool check_story_block_fields(const json::Value& block);

}  // namespace sorvel::domain
