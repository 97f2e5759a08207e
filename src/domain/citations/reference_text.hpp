// The Unicode rules the reference readers share: characters as scalar values, White_Space,
// Alphabetic and Numeric properties, and full lower-casing (ICU).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvel::domain::references {

std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);

bool is_white_space(char32_t c);
bool is_letter(char32_t c);
bool is_letter_or_number(char32_t c);

// The non-empty pieces of a text split at White_Space, and also at "-" when asked.
std::vector<std::string> split_words(std::string_view text, bool at_hyphen = false);

// White space removed at both ends.
std::string trimmed(std::string_view text);
std::string lowercase(std::string_view text);
// Full upper-casing, the same in every locale.
std::string uppercase(std::string_view text);

}  // namespace sorvel::domain::references
