// Story blocks reduced to plain texts in reading order: the texts of a styled block's text
// parts, and the texts a re-import compares.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::domain {

// One text per text part (its runs joined, even when empty); a figure gives its caption, date
// and annotation when present; breaks and answer lines give nothing.
std::vector<std::string> collect_story_block_text_parts(const model::ContentNode& block,
                                                        std::string_view language);

// The texts of the six kinds a re-import compares (document, conversation, note, diary entry,
// social post, letter); no list at all for every other kind.
std::optional<std::vector<std::string>> story_block_match_texts(const model::ContentNode& block);

}  // namespace sorvel::domain
