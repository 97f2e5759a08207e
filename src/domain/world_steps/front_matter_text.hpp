// Texts of a note's front matter as the note-vault import takes them over: the `tags` and
// `aliases` of a note.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/value.hpp"

namespace sorvel::domain {

inline constexpr std::size_t kFrontMatterTextLimit = 512;  // Unicode scalar values
inline constexpr std::size_t kFrontMatterListLimit = 256;  // elements

// The text as written (untrimmed) when the value is a text that is not blank, holds at most 512
// characters and no control character (U+0000-U+001F, U+007F-U+009F); nothing otherwise.
std::optional<std::string> check_front_matter_text(const json::Value& value);

// A `tags` or `aliases` value: a single text gives a list of one; a list of at most 256 elements
// gives its texts when every element passes. Anything else gives nothing for the whole key, never
// a shortened list.
std::optional<std::vector<std::string>> front_matter_text_list(const json::Value& value);

}  // namespace sorvel::domain
