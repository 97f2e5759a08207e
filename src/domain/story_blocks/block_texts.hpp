// The texts of one manuscript block, by kind: the pieces a comment is matched against, and the
// parts its words are counted and compared in.
#pragma once

#include <string>
#include <vector>

#include "json/value.hpp"
#include "model/story/story.hpp"

namespace sorvel::domain {

// The block's text pieces in order (each run, cell, line or entry by itself).
std::vector<std::string> block_text_pieces(const model::ContentNode& node);
// The same for a block already written as a value.
std::vector<std::string> block_text_pieces(const json::Value& block);

// The texts a block's words are counted and compared in: a heading's text, each list item, a
// story block's own words, a block of running text as one text, else its pieces.
std::vector<std::string> content_node_text_parts(const model::ContentNode& node);

}  // namespace sorvel::domain
