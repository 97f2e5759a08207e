// Small UTF-8 helpers shared by the story records and the story-block rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::model::utf {

// Decodes one code point at s[i] and advances i; a malformed byte counts as one code point.
char32_t next(std::string_view s, std::size_t& i);
// Length in code points, as `next` steps through them.
std::size_t character_count(std::string_view s);
// Length in UTF-16 code units (a character outside the BMP counts two).
std::size_t utf16_length(std::string_view s);
bool is_white_space(char32_t c);
bool is_blank(std::string_view s);
// Unicode white space removed at both ends.
std::string_view trim(std::string_view s);
// The text trimmed at both ends as a copy of its own, or nothing when that leaves it empty.
std::optional<std::string> non_empty_trimmed(std::string_view text);

}  // namespace sorvel::model::utf
