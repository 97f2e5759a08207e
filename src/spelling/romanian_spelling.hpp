// Romanian spelling without the system: the embedded Romanian dictionary, built once per
// process on first need, and one set of the author's own words per window. Words are split by
// the Romanian rules (rock'n'roll and s-a are one word) and compared in their normalised form
// (NFC, ș and ț with the comma below, ’ as ').
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/spelling/spelling_types.hpp"

namespace sorvel::spelling {

class HunspellChecker;

// True for "ro", "ro-ro", "ro-md", "ron" and "rum" after trimming and ASCII lower-casing.
bool is_romanian_language(const std::string& language);

std::string normalize_romanian_word(const std::string& word);

struct RomanianWord {
  std::uint32_t byte = 0;   // offset in the text
  std::uint32_t unit = 0;   // UTF-16 offset in the text
  std::uint32_t units = 0;  // UTF-16 length
  std::string text;
};
std::vector<RomanianWord> romanian_word_spans(const std::string& text);

// The embedded dictionary's checker, built once; a failed build answers the same text forever.
Result<std::shared_ptr<HunspellChecker>> load_romanian_dictionary();
// Builds a checker from affix and word-list texts (the embedded ones, or others in tests).
Result<std::shared_ptr<HunspellChecker>> build_romanian_checker(std::string_view affix,
                                                                std::string_view words);

// Removes the window's entry; for a Romanian language stores the author's words and answers
// "local" with "ro-RO"; otherwise answers none.
Result<std::optional<SpellingDictionaryStatus>> set_romanian_session(
    const std::string& label, const std::optional<std::string>& language,
    const std::vector<std::string>& words);
Result<BatchResult> check_romanian_batch(const std::string& label, const std::vector<std::string>& texts);
Result<std::vector<std::string>> suggest_romanian(const std::string& label, const std::string& word);

}  // namespace sorvel::spelling
