// The system spell checker: Hunspell with the dictionaries the system has installed
// (Debian's hunspell-* packages in /usr/share/hunspell), one session per window. A session is
// built for one language tag, proven able to find mistakes, told the author's own words, and
// then answers checks and suggestions.
//
// Dictionary folders: those of the DICPATH environment variable (colon-separated) when it is
// set, otherwise /usr/share/hunspell. A dictionary "en_US.dic" with "en_US.aff" beside it
// answers to the tag "en-US".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/spelling/spelling_types.hpp"

namespace sorvel::spelling {

// The installed language tags, in folder order and then name order, each once.
std::vector<std::string> system_spelling_languages();

// Removes the window's session first; then "automatic" for no or a blank language, "local"
// with the dictionary's tag, "unavailable" or "unusable" with the requested tag, or an error.
Result<SpellingDictionaryStatus> open_system_spell_checker(const std::string& label,
                                                           const std::optional<std::string>& language,
                                                           const std::vector<std::string>& words);

Result<BatchResult> check_system_batch(const std::string& label, const std::vector<std::string>& texts,
                                       const std::string& language);

Result<std::vector<std::string>> suggest_system(const std::string& label, const std::string& word,
                                                const std::string& language);

// The misspelled words of one text for a given checker's verdict, as UTF-16 ranges: words are
// found with Unicode word boundaries (letters only; numbers, kana and ideographs are passed
// over) and judged in Normalization Form C.
class HunspellChecker;
std::vector<SpellingRange> check_text_words(HunspellChecker& checker, const std::string& text);

bool ascii_equal_ignoring_case(const std::string& a, const std::string& b);

}  // namespace sorvel::spelling
