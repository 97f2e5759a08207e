// A book's words that are never hyphenated: matching them in running text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvel::domain {

// NFC, then full lower case.
std::string exception_match_key(std::string_view text);

// Whether some word of text (Unicode word segmentation, words with a letter or digit) equals
// an entry of the list, ignoring case and composition.
bool contains_exception_word(std::string_view text, const std::vector<std::string>& exceptions);

}  // namespace sorvel::domain
