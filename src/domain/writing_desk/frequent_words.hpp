// The filter a book's counted words pass through before they stand among its frequent words: a
// word must occur often, be no common English word and not be one of the book's names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace sorvel::domain {

// One entry of a word count: the word (in lower case, as counted) and how often it occurs.
struct WordEntry {
  std::string_view word;
  std::uint64_t count = 0;
};

// The everyday words that are never a book's recurring terms: 1,036 lower-case words, once each.
std::span<const std::string_view> common_words();

// The filter's table of the same words, all lower case: 1,041 rows, five words standing twice.
std::span<const std::string_view> common_english_words();

// Whether the entry passes: counted at least three times, not a row of the table (exact bytes, so
// case-sensitive) and not in the exclusion set (the book's names in lower case).
bool keep_frequent_word(const std::unordered_set<std::string>& excluded, const WordEntry& entry);

}  // namespace sorvel::domain
